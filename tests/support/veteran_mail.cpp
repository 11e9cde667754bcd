/*
 * Fills two pilots' mailboxes with generated mail and provides the text of the one mail a test
 * opens. fill_veteran_mailboxes() first updates the characters file, then registers the names of
 * senders and lists, then builds all headers in local vectors and only at the end locks the
 * mailbox store and moves them in. Sender, subject, labels, recipients and read state follow from
 * a mail's index by remainders, so the mix is the same on every run and only the times move with
 * now. load_veteran_older_mail() and veteran_opened_mail_json() build on that state: the first
 * changes a flag in it, the second repeats the mail at index 0.
 */
#include "tests/support/veteran_mail.hpp"

#include "app/mail/mail_store.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/mail/mail_list.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vantrel::test::veteran {
namespace {

using domain::MailHeader;
using domain::MailRecipient;
using domain::RecipientKind;

constexpr std::int64_t kInbox = 1, kSent = 2, kCorpLabel = 4, kAllianceLabel = 8;
constexpr std::int64_t kCorporationId = 98'000'101, kAllianceId = 99'000'101;
constexpr std::int64_t kFirstLabel = 100;   // her own labels: 100 to 113

// Her own labels, "Label 00" to "Label 13", some named as long as the game lets her.
constexpr std::array<std::string_view, 14> kLabels = {
    kOneUnreadLabel,
    "Label 01 fleet doctrines and fittings",
    "Label 02 wormhole chain scouting reports",
    "Label 03 industry",
    "Label 04 contracts owed to the corporation",
    "Label 05 planetary interaction haulers",
    "Label 06 recruitment",
    "Label 07 alliance tournament practice",
    "Label 08 market orders to revisit",
    "Label 09 sov timers",
    "Label 10 jump freight receipts",
    "Label 11 incursion community",
    "Label 12 moon mining schedule",
    "Label 13 old friends",
};

struct List {
    std::int64_t id;
    std::string_view name;
};
constexpr std::array<List, 4> kLists = {{
    {145'000'011, "Tesserine Deep Space Salvage Logistics Channel"},
    {145'000'012, "Jita Traders and Market Makers Public Channel"},
    {145'000'013, "Incursion Community Shield Fleet Announcements"},
    {kLastListId, kLastList},
}};

// Who writes to her: pilots named up to the game's 37 characters, her
// corporation and her alliance.
struct Sender {
    std::int64_t id;
    std::string_view name;
};
// Positions carry meaning: 0 to 4 are pilots, the only ones picked as recipients of sent mail, 3
// writes the newest mail, and 5 and 6 are the corporation and the alliance. Add new senders with
// care for the remainders used below.
constexpr std::array<Sender, 8> kSenders = {{
    {2'112'000'101, "Toma Reddick-Varkonen Outer Passage"},
    {2'112'000'102, "Seraphine Okonkwo-Laurentis Delacroix"},
    {2'112'000'103, "Ben Ark"},
    {2'112'000'104, "Director Halvard Mbeki-Sorensen Vane"},
    {2'112'000'105, "Quartermaster Ilyana Petrova-Kask"},
    {kCorporationId, kCorporation},
    {kAllianceId, kAlliance},
    {2'112'000'106, "Jax"},
}};

// Index 0 is also the subject in veteran_opened_mail_json().
constexpr std::array<std::string_view, 9> kSubjects = {
    "Fleet tonight 19:00, bring a logi",
    "Re: Re: Fw: Contract for 40 Drakes and the Tengu Defensive - Supplemental Screening restock for the staging",
    "Your buy order in Jita",
    "Corp tax changes from next week: the new rates for members, alts and the industry wing explained",
    "Wormhole C3 static rolled, new chain in the sheet",
    "LF1M incursion",
    "Moon mining schedule for the next month, the refinery timers and who hauls the ore to the reprocessing array",
    "o7",
    "Re: Jump freight from Perimeter to the staging structure, 320,000 m3 in three trips",
};

MailHeader mail(std::int64_t pilot, std::int64_t id, double when, std::int64_t from, std::string_view subject,
                bool read, std::vector<std::int64_t> labels, std::vector<MailRecipient> to) {
    return {.character_id = pilot, .mail_id = id, .from = from, .subject = std::string(subject),
            .timestamp = esi_time(when), .is_read = read, .labels = std::move(labels), .recipients = std::move(to)};
}

// Has to be called before the headers are moved into a mailbox; afterwards the vector no longer
// holds them.
std::int64_t unread_in(const std::vector<MailHeader>& headers) {
    std::int64_t n = 0;
    for (const MailHeader& h : headers) n += h.is_read ? 0 : 1;
    return n;
}

}  // namespace

// ASSERT_TRUE returns from this function only, so a caller goes on after a failure unless it
// checks for one. Both pilots must already be saved in the characters file.
void fill_veteran_mailboxes(double now) {
    // Both pilots named as the game knows them, with every mail permission.
    {
        auto store = core::load_characters();
        ASSERT_TRUE(store) << store.error().text();
        core::CharacterMap pilots;
        // Goes over every saved character, not just the two, because the map built here is what
        // gets written back.
        for (core::Character c : core::list_characters(*store)) {
            if (c.character_id == kPilotId) c.name = std::string(kPilot);
            if (c.character_id == kSecondPilotId) c.name = std::string(kSecondPilot);
            for (std::string_view scope : {app::kReadMailScope, app::kSendMailScope, app::kOrganizeMailScope})
                c.scopes.emplace_back(scope);
            // std::move is only a cast, so the key is still read from c before the assignment
            // takes its contents.
            pilots[c.character_id] = std::move(c);
        }
        ASSERT_TRUE(pilots.contains(kPilotId) && pilots.contains(kSecondPilotId)) << "both pilots are in the file";
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    std::unordered_map<std::int64_t, std::string> names = {{kPilotId, std::string(kPilot)},
                                                           {kSecondPilotId, std::string(kSecondPilot)}};
    for (const Sender& s : kSenders) names[s.id] = std::string(s.name);
    for (const List& l : kLists) names[l.id] = std::string(l.name);   // as the refresh names the lists
    app::merge_mail_names(names);

    // Hers: 420 mails back from now, newest first. Every
    // tenth is her corporation's and the one after every fifth her alliance's,
    // both in her second pilot's mailbox too; some go to her lists, some she
    // sent; a third carry a label of hers. "Label 00 trading notes" holds one,
    // unread.
    std::vector<MailHeader> hers, his;
    for (std::int64_t i = 0; i < 420; ++i) {
        // Ids rise as the times go back: index 0 is the newest mail and has the id kOpenedMail.
        const std::int64_t id = kOpenedMail + i;
        // Half-hourly over her last days, then every eight hours back past three months.
        const double hours = i < 120 ? 0.5 * static_cast<double>(i) : 60.0 + 8.0 * static_cast<double>(i - 120);
        const double when = now - 3600.0 * hours;
        // The newest is the director's fleet call the reader opens.
        const Sender& from = kSenders[static_cast<size_t>(i == 0 ? 3 : i % 5 == 4 ? 5 + i % 2 : i % 8)];
        const std::string_view subject = kSubjects[static_cast<size_t>(i % 9)];
        // Leaves 101 of the 420 unread: 70 by the first test and 38 by the second, less the 7 that
        // meet both.
        const bool read = i % 6 != 1 && i % 11 != 2;
        std::vector<std::int64_t> labels = {kInbox};
        std::vector<MailRecipient> to = {{kPilotId}};
        if (i % 10 == 0) {
            labels.push_back(kCorpLabel);
            to = {{kCorporationId, RecipientKind::Corporation}};
            if (i == 0) to.push_back({kLists[0].id, RecipientKind::MailingList});
        } else if (i % 10 == 5) {
            labels.push_back(kAllianceLabel);
            to = {{kAllianceId, RecipientKind::Alliance}};
        } else if (i % 7 == 3) {
            // Reached only when neither group branch applied: index 3 goes to list 3, index 17 to
            // list 1.
            to = {{kLists[static_cast<size_t>(i % 4)].id, RecipientKind::MailingList}};
        } else if (i % 25 == 12) {
            labels = {kSent};
            to = {{kSenders[static_cast<size_t>(i % 5)].id}};
        }
        // The only mail under kFirstLabel, unread whatever the rule above says. The continue skips
        // the labelling below, which starts one id higher and so gives out 101 to 113.
        if (i == 37) {
            labels.push_back(kFirstLabel);
            hers.push_back(mail(kPilotId, id, when, kSenders[1].id, "Re: PLEX margins this week", false, labels, to));
            continue;
        }
        if (i % 3 == 0) labels.push_back(kFirstLabel + 1 + i % 13);
        // Works because the folder label is put first in the list, before any group label or label
        // of her own. Keep that order.
        const std::int64_t sender = labels.front() == kSent ? kPilotId : from.id;
        MailHeader h = mail(kPilotId, id, when, sender, subject, read, labels, to);
        // The copy has the same mail id in the other pilot's mailbox. It must be made before h is
        // moved into hers.
        if (i % 10 == 0 || i % 10 == 5) {
            MailHeader copy = h;
            copy.character_id = kSecondPilotId;
            // Cuts off a label of her own, which would mean nothing in his mailbox. Index 30 has
            // labels 1, 4 and 105, and his copy keeps 1 and 4; group mails have at least these
            // two, so resize never adds one.
            copy.labels.resize(2);
            // His read state is separate from hers: 21 of the 84 shared mails are unread for him.
            copy.is_read = i % 20 != 0;
            his.push_back(std::move(copy));
        }
        hers.push_back(std::move(h));
    }
    // His own: 80 mails between the shared ones, two labels of his.
    for (std::int64_t i = 0; i < 80; ++i) {
        std::vector<std::int64_t> labels = {kInbox};
        // Twenty of his mails get a label, ten each under 103 and 120, and both ids are among his
        // labels below.
        if (i % 4 == 1) labels.push_back(kFirstLabel + (i % 8 == 1 ? 3 : 20));
        // The 900 seconds put his mails a quarter of an hour off the half-hour marks, so none has
        // the same time as a shared one. Every fifth is unread, 16 in all.
        his.push_back(mail(kSecondPilotId, 800'000 + i, now - 900.0 - 3600.0 * static_cast<double>(i),
                           kSenders[static_cast<size_t>((i + 3) % 8)].id, kSubjects[static_cast<size_t>((i + 4) % 9)],
                           i % 5 != 0, labels, {{kSecondPilotId}}));
    }

    // Taken only once the headers are ready, and held until the function returns, so a reader that
    // locks the store sees both mailboxes filled.
    auto boxes = app::lock_mailboxes();
    app::PilotMailbox& box = (*boxes)[kPilotId];
    box.labels = {{kInbox, "Inbox", 0}, {kSent, "Sent", 0}, {kCorpLabel, "[Corp]", 0},
                  {kAllianceLabel, "[Alliance]", 0}};
    for (size_t l = 0; l < kLabels.size(); ++l)
        box.labels.push_back({kFirstLabel + static_cast<std::int64_t>(l), std::string(kLabels[l]), 0});
    for (const List& l : kLists) box.lists.push_back({l.id, std::string(l.name)});
    // Counted before the next line moves the headers away.
    box.unread_total = unread_in(hers);
    domain::upsert_mail_headers(box.headers, std::move(hers));
    box.synced_at = now;
    // Still false for her, so that load_veteran_older_mail() has something to change; his is true
    // from the start.
    box.older_done = false;

    app::PilotMailbox& second = (*boxes)[kSecondPilotId];
    second.labels = {{kInbox, "Inbox", 0}, {kSent, "Sent", 0}, {kCorpLabel, "[Corp]", 0},
                     {kAllianceLabel, "[Alliance]", 0}, {kFirstLabel + 3, std::string(kLabels[3]), 0},
                     {kFirstLabel + 20, "Hauling contracts for the alliance staging system", 0}};
    second.lists = {{kLists[1].id, std::string(kLists[1].name)}};
    second.unread_total = unread_in(his);
    domain::upsert_mail_headers(second.headers, std::move(his));
    second.synced_at = now;
    second.older_done = true;
}

// Adds no mail, it only marks her older mail as fully loaded. Call it after
// fill_veteran_mailboxes(), since indexing the map would otherwise create an empty mailbox.
void load_veteran_older_mail() {
    auto boxes = app::lock_mailboxes();
    (*boxes)[kPilotId].older_done = true;
}

// Sender, subject, time and recipients are those of the mail at index 0, so pass the same now as
// to fill_veteran_mailboxes() and change both places together.
std::string veteran_opened_mail_json(double now) {
    boost::json::object opened{
        {"from", kSenders[3].id},
        {"subject", kSubjects[0]},
        {"timestamp", esi_time(now)},
        {"labels", boost::json::array{kInbox, kCorpLabel}},
        {"read", false},
        {"recipients",
         boost::json::array{boost::json::object{{"recipient_id", kCorporationId}, {"recipient_type", "corporation"}},
                            boost::json::object{{"recipient_id", kLists[0].id}, {"recipient_type", "mailing_list"}}}},
        {"body", "Fleet forms at 19:00 in Perimeter, at the Tesserine Salvage Yard and Research Annex Number Two."
                 "<br><br>Bring a logi if you can fly one, otherwise a Drake with heavy missiles. Doctrine fits are "
                 "in the corp channel and under Label 01 fleet doctrines and fittings.<br><br>We stage out of "
                 "Amarr VIII (Oris) - Frontier Combine Manufacturing Hub Alpha for the week; the jump freight "
                 "from Perimeter leaves at 18:00.<br><br>o7, Halvard"}};
    return boost::json::serialize(opened);
}

}  // namespace vantrel::test::veteran
