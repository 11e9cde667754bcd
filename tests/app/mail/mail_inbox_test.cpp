/*
 * Renders the mail tab from a store filled by hand and compares pieces of the HTML with the exact
 * text expected. Two plain tests cover the key parser and the link builder, whose output the rows,
 * folders and forms carry. The fixture tests follow one path: put_box sets the headers, labels and
 * lists, tab() renders for a list of pilots and a query, and has() or count() looks at the result.
 * Where the page fetches a mail or starts older-mail loaders, the fake ESI needs a mailbox first,
 * and the loaders are joined before the store is read again.
 */
#include "app/mail/mail_inbox.hpp"

#include "app/mail/mail_sync.hpp"
#include "tests/app/mail/mail_view_fixture.hpp"

#include <fmt/format.h>

namespace vantrel::app {
namespace {

using domain::RecipientKind;

class MailInboxTest : public MailViewFixture {
protected:
    // The pilots passed in decide whose mail is shown. The query's "pilot" value doesn't narrow
    // them here; it is only carried into the links, which is why tests below can pass an id that
    // no listed pilot has.
    std::string tab(std::vector<MailPilot> pilots, QueryMap query = {}) {
        return render_mail_list_and_reader(pilots, query);
    }
    std::vector<MailPilot> ann() { return {full(kAnn, "Ann Pilot")}; }
    std::vector<MailPilot> both() { return {full(kAnn, "Ann Pilot"), full(kBob, "Bob Pilot")}; }
};

TEST(MailKeys, ReadAsTwoSignedDecimalsAroundTheFirstColon) {
    struct Case {
        std::string_view text;
        std::vector<MailKey> keys;
    };
    // A key is dropped whole when either side isn't a full signed 64-bit number. In "1:2:3" the
    // part after the first colon is "2:3", so nothing is kept, and 9223372036854775808 is one past
    // the largest int64_t. Blanks aren't trimmed, and repeats stay in.
    const Case cases[] = {
        {"1:2", {{1, 2}}},
        {"+1:-2", {{1, -2}}},
        {"1:2,x,3:4", {{1, 2}, {3, 4}}},
        {"1:2,1:2", {{1, 2}, {1, 2}}},
        {"1:2:3", {}},
        {" 1:2", {}},
        {"1:", {}},
        {":2", {}},
        {"12", {}},
        {"9223372036854775808:1", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_mail_key_list(c.text), c.keys) << c.text;
}

TEST(MailLinks, DropEmptyValuesAndPercentEncodeTheRest) {
    EXPECT_EQ(mail_href({}), "/mail");
    EXPECT_EQ(mail_href({{"tab", ""}, {"pilot", ""}}), "/mail");
    // Pairs keep their order and the empty "q" leaves no trace. A blank becomes %20, not a plus,
    // and the colon and comma of the mail keys are encoded as well.
    EXPECT_EQ(mail_href({{"pilot", "9"}, {"folder", "label:Ops & more"}, {"q", ""}, {"open", "1:2,3:4"}}),
              "/mail?pilot=9&folder=label%3AOps%20%26%20more&open=1%3A2%2C3%3A4");
    EXPECT_EQ(mail_compose_link("", "fwd", "1:2"), "/mail?tab=compose&fwd=1%3A2");
}

TEST_F(MailInboxTest, ACopyPerPilotIsOneRowThatNamesEveryCopy) {
    // Mail 500 is in both mailboxes, unread for Ann and read for Bob; one unread copy is enough to
    // make the shared row unread.
    MailHeader corp_a = header(kAnn, 500, {1, 4});
    corp_a.is_read = false;
    MailHeader corp_b = header(kBob, 500, {1, 4});
    put_box(kAnn, {corp_a, header(kAnn, 400)});
    put_box(kBob, {corp_b});

    const std::string two = tab(both());
    EXPECT_EQ(count(two, "<tr class="), 2u);
    // The checkbox value holds the keys of both copies, joined by a comma as parse_mail_key_list
    // expects, so ticking one row acts on the mail of both pilots.
    EXPECT_TRUE(has(two, "<tr class=\"unread \"><td><input type=\"checkbox\" name=\"m\" value=\"90000001:500,90000002:500\">"
                         "</td><td title=\"Ann Pilot, Bob Pilot\">2 pilots</td>"))
        << two;
    EXPECT_TRUE(has(two, "<td>Ann Pilot</td>")) << "one copy: the pilot's name";
    EXPECT_TRUE(has(two, "<th class=\"w-pilot\">Pilot</th>"));
    EXPECT_TRUE(has(two, ">Mail 500</a> <span class=\"chip\">Corp</span></td><td>10 min</td></tr>"));
    // Three headers are stored, but 500 counts once, so the inbox shows 2 mails, 1 of them unread.
    EXPECT_TRUE(has(two, ">Inbox <span><span class=\"u\">1</span> / <span class=\"n\">2</span></span></a>")) << "two copies, one mail, unread";
    EXPECT_TRUE(has(two, ">Corp <span><span class=\"u\">1</span> / <span class=\"n\">1</span></span></a>"));

    const std::string one = tab(ann());
    // With a single pilot listed the Pilot column is left out, and the link cell follows the
    // checkbox directly.
    EXPECT_FALSE(has(one, "Pilot</th>"));
    EXPECT_FALSE(has(one, "<td>Ann Pilot</td>"));
    EXPECT_TRUE(has(one, "value=\"90000001:500\"></td><td><a href="));

    put_box(kCyd, {});
    const std::string empty = tab({full(kCyd, "Cyd Pilot")});
    EXPECT_TRUE(has(empty, "<tbody><tr><td class=\"muted\" colspan=\"5\">No mail here.</td></tr></tbody>"));
    EXPECT_TRUE(has(empty, ">Inbox <span><span class=\"n\">0</span></span></a>"));
}

TEST_F(MailInboxTest, TwoHundredRowsShowWhileTheFolderCountsEveryMail) {
    std::vector<MailHeader> many;
    // The age is 300 - id minutes, so 250 is the newest at 50 minutes and 1 the oldest at 299. The
    // 200 rows shown must therefore run from 250 down to 51.
    for (int64_t id = 1; id <= 250; ++id) many.push_back(header(kAnn, id, {1}, true, double(300 - id)));
    put_box(kAnn, many);

    const std::string all = tab(ann());
    // A row that is neither unread nor open has a class of one blank, the separator between the
    // two optional names.
    EXPECT_EQ(count(all, "<tr class=\" \">"), 200u);
    EXPECT_TRUE(has(all, "value=\"90000001:250\"")) << "the newest first";
    EXPECT_TRUE(has(all, "value=\"90000001:51\""));
    EXPECT_FALSE(has(all, "value=\"90000001:50\""));
    EXPECT_TRUE(has(all, ">Inbox <span><span class=\"n\">250</span></span></a>"));

    const std::string none = tab(ann(), {{"q", "nothing like it"}});
    EXPECT_TRUE(has(none, "No mail here."));
    EXPECT_EQ(count(none, "<tr class="), 0u);
    EXPECT_TRUE(has(none, ">Inbox <span><span class=\"n\">250</span></span></a>")) << "the search leaves the counts alone";

    // The subjects are "Mail" and the id, and the search looks for the whole phrase: "Mail 112"
    // contains 12 but not "mail 12", so it stays out.
    const std::string found = tab(ann(), {{"q", "  MAIL 12"}});
    EXPECT_EQ(count(found, "<tr class="), 11u) << "Mail 12 and Mail 120 to 129: trimmed, any case";
}

TEST_F(MailInboxTest, RowClassesLinksAndSenders) {
    MailHeader sent = header(kAnn, 30, {2});
    sent.from = kAnn;
    // In the Sent folder a row names the recipient instead of the sender. This corporation has a
    // known name, while the alliance of the next mail has none yet and shows the fallback text.
    sent.recipients = {{test::kSampleCorp, RecipientKind::Corporation}};
    MailHeader sent_unknown = header(kAnn, 20, {2});
    sent_unknown.recipients = {{test::kSampleAlliance, RecipientKind::Alliance}};
    MailHeader nobody = header(kAnn, 10, {1}, false);
    nobody.subject.clear();
    nobody.recipients = {{test::kSampleList, RecipientKind::MailingList}};
    put_box(kAnn, {sent, sent_unknown, nobody});

    const QueryMap query{{"folder", "sent"}, {"pilot", "90000001"}, {"q", "mail"}, {"open", "90000001:30"}};
    const std::string sent_tab = tab(ann(), query);
    // A row's link keeps the pilot, folder and search, so opening a mail leaves the list as it is.
    // The ampersands are HTML-escaped because the link sits in an attribute.
    const std::string link = "/mail?pilot=90000001&amp;folder=sent&amp;q=mail&amp;open=90000001%3A30";
    EXPECT_TRUE(has(sent_tab, "<tr class=\" sel\"><td><input type=\"checkbox\" name=\"m\" value=\"90000001:30\"></td>"
                              "<td><a href=\"" + link + "\">to Ann Holdings</a></td><td><a href=\"" + link +
                                  "\">Mail 30</a></td>"))
        << sent_tab;
    EXPECT_TRUE(has(sent_tab, ">to Unknown sender</a>")) << "a recipient without a name yet";
    // Folder links keep the pilot but drop the search and the open mail.
    EXPECT_TRUE(has(sent_tab, "<a class=\"on\" href=\"/mail?pilot=90000001&amp;folder=sent\">Sent <span><span class=\"n\">2</span></span></a>"));
    EXPECT_TRUE(has(sent_tab, "<a class=\"\" href=\"/mail?pilot=90000001&amp;folder=inbox\">Inbox <span><span class=\"u\">1</span> / <span class=\"n\">1</span></span></a>"));
    // The address to return to after an action keeps the search but drops "open".
    EXPECT_TRUE(has(sent_tab, "<input type=\"hidden\" name=\"back\" value=\"/mail?pilot=90000001&amp;folder=sent&amp;q=mail\">"));

    const std::string inbox = tab(ann(), {{"open", "90000001:10"}});
    // Opening a mail doesn't make its row read: both classes appear together.
    EXPECT_TRUE(has(inbox, "<tr class=\"unread sel\">")) << inbox;
    EXPECT_TRUE(has(inbox, ">Sender 1</a></td><td><a href=\"/mail?open=90000001%3A10\">(no subject)</a> "
                           "<span class=\"chip\">List</span>"));
}

TEST_F(MailInboxTest, LabelsAndListsMakeFoldersOncePerName) {
    // Label ids belong to one mailbox and list ids are shared. "Ops" is 16 for Ann and 40 for Bob,
    // so label folders go by name, whereas list 145 is the same list for both and goes by id.
    MailHeader a = header(kAnn, 30, {1, 16});
    MailHeader b = header(kBob, 20, {1, 40});
    MailHeader c = header(kBob, 10, {1, 16});   // Bob's 16 is another label
    c.recipients = {{145, RecipientKind::MailingList}};
    // Label 1 is a built-in one and makes no label folder. The "Inbox" folder under Labels comes
    // from label 17, which no mail has, hence its count of 0 although all three mails carry label
    // 1.
    put_box(kAnn, {a}, {{1, "Inbox"}, {16, "Ops"}, {17, "Inbox"}, {18, "ops"}}, {{145, "Fleet Ops"}, {146, "Traders"}});
    put_box(kBob, {b, c}, {{16, "Logistics"}, {40, "Ops"}}, {{145, "Fleet (Bob's name)"}});

    const std::string html = tab(both(), {{"folder", "label:Ops"}});
    // Names that differ only in case stay apart: "Ops" counts 2, Ann's mail 30 and Bob's 20, and
    // "ops" counts 0. List 145 takes the name from Ann, the first pilot listed, and not Bob's name
    // for it.
    EXPECT_TRUE(has(html,
                    "<h4>Labels</h4>"
                    "<a class=\"\" href=\"/mail?folder=label%3AInbox\">Inbox <span><span class=\"n\">0</span></span></a>"
                    "<a class=\"\" href=\"/mail?folder=label%3ALogistics\">Logistics <span><span class=\"n\">1</span></span></a>"
                    "<a class=\"on\" href=\"/mail?folder=label%3AOps\">Ops <span><span class=\"n\">2</span></span></a>"
                    "<a class=\"\" href=\"/mail?folder=label%3Aops\">ops <span><span class=\"n\">0</span></span></a>"
                    "<h4>Mailing lists</h4>"
                    "<a class=\"\" href=\"/mail?folder=list%3A145\">Fleet Ops <span><span class=\"n\">1</span></span></a>"
                    "<a class=\"\" href=\"/mail?folder=list%3A146\">Traders <span><span class=\"n\">0</span></span></a>"))
        << html;
    EXPECT_TRUE(has(html, "value=\"90000001:30\"") && has(html, "value=\"90000002:20\""));
    EXPECT_FALSE(has(html, "value=\"90000002:10\"")) << "Bob's label 16 is not his Ops";
    EXPECT_TRUE(has(html, "<select name=\"label\"><option value=\"\">Label…</option><option>Inbox</option>"
                          "<option>Logistics</option><option>Ops</option><option>ops</option></select>"
                          "<button class=\"btn sm\" name=\"action\" value=\"label\">Add label</button>"));

    // A mailbox with nothing but the built-in label gets no headings and no label picker.
    put_box(kCyd, {header(kCyd, 5)}, {{1, "Inbox"}});
    const std::string plain = tab({full(kCyd, "Cyd Pilot")});
    EXPECT_FALSE(has(plain, "<h4>") || has(plain, "name=\"label\""));
}

TEST_F(MailInboxTest, TheOlderMailLineFollowsTheLoaders) {
    // The last argument says whether the older mail is all in. One listed pilot with false, here
    // Bob, is enough for the line to appear.
    put_box(kAnn, {header(kAnn, 1)}, {}, {}, true);
    put_box(kBob, {header(kBob, 2)}, {}, {}, false);
    const std::string link = "<p class=\"muted small\">Showing the newest 50 per pilot. <a "
                             "href=\"/mail?pilot=7&amp;folder=corp&amp;older=1\">Load older mail</a></p>";
    EXPECT_TRUE(has(tab(both(), {{"pilot", "7"}, {"folder", "corp"}}), link));
    EXPECT_FALSE(has(tab(ann()), "older mail")) << "all done";

    // The lock lasts for this one statement, so it is free again when the page is rendered. A
    // running loader replaces the link with plain text, so it can't be asked for twice from here.
    lock_mailboxes()->at(kBob).older_busy = true;
    EXPECT_TRUE(has(tab(both()), "<p class=\"muted small\">Loading older mail…</p>"));
    EXPECT_FALSE(has(tab(both()), "Load older mail"));
}

TEST_F(MailInboxTest, OlderOneStartsALoaderPerListedPilot) {
    // Bob gets 60 mails on the fake for his loader to fetch. Ann gets no mailbox there, as no
    // request for her is expected.
    mail.set_mailbox(kBob, test::sample_mailbox(kBob, 60));
    put_box(kBob, {header(kBob, 2)}, {}, {}, false);
    put_box(kAnn, {header(kAnn, 1)}, {}, {}, true);
    const std::string html = tab(both(), {{"older", "1"}});
    EXPECT_TRUE(has(html, "Load older mail")) << "the line was made before the loaders started";
    // The loaders run on their own threads, so the store and the request log are settled only
    // after this.
    join_workers();
    EXPECT_TRUE(box(kBob).older_done);
    EXPECT_EQ(esi.count("GET", route(kAnn)), 0u) << "Ann's older mail is all in";
    EXPECT_GE(esi.count("GET", route(kBob)), 1u);
}

TEST_F(MailInboxTest, TheReaderShowsOneMailAsTextWithItsActions) {
    const test::FakeMailbox box =
        mail_77("Fleet <b>now</b>", "<script>alert(1)</script>line one\r\nline two<br>&lt;img src=x onerror=alert(1)&gt;",
                {1, 4},
                {{kAnn, RecipientKind::Character}, {test::kSampleCorp, RecipientKind::Corporation},
                 {test::kSampleList, RecipientKind::MailingList}});
    mail.set_mailbox(kAnn, box);
    mail.set_mailbox(kBob, box);
    put_box(kAnn, {header(kAnn, 77)});
    put_box(kBob, {header(kBob, 77)});

    // The bad key "x:1" is skipped. The first good one, Ann's, is the copy fetched and the one
    // Reply and Forward point to, while the action form carries both keys so that a change reaches
    // each copy.
    const std::string html = tab(both(), {{"open", "x:1,90000001:77,90000002:77"}});
    EXPECT_TRUE(has(html,
                    "<div class=\"mail-box mail-read\"><h3>Fleet &lt;b&gt;now&lt;/b&gt;</h3><div class=\"meta\">From "
                    "<b>Sender 1</b> to Ann Pilot, Ann Holdings, Unknown sender · 2024-05-01 18:04 EVE · in 2 pilots&#39; "
                    "mail</div><div class=\"mail-body\">alert(1)line one<br>line two<br>&lt;img src=x "
                    "onerror=alert(1)&gt;</div>"))
        << html;
    EXPECT_FALSE(has(html, "<script>alert") || has(html, "<img"));
    EXPECT_TRUE(has(html, "<form class=\"acts\" method=\"post\" action=\"/mail/bulk\"><input type=\"hidden\" name=\"m\" "
                          "value=\"90000001:77,90000002:77\"><input type=\"hidden\" name=\"back\" value=\"/mail\">"
                          "<a class=\"btn sm primary\" href=\"/mail?tab=compose&amp;reply=90000001%3A77\">Reply</a>"
                          "<a class=\"btn sm\" href=\"/mail?tab=compose&amp;reply=90000001%3A77&amp;all=1\">Reply all</a>"
                          "<a class=\"btn sm\" href=\"/mail?tab=compose&amp;fwd=90000001%3A77\">Forward</a>"));
    EXPECT_TRUE(has(html, "<p class=\"note\">Links in EVE mail (items, systems, fittings) show as plain names here.</p>"));
    EXPECT_EQ(esi.count("GET", item(kAnn, 77)), 1u);
    EXPECT_EQ(esi.count("PUT", item(kAnn, 77)), 0u) << "reading marks nothing";

    // With one copy open the line names its pilot instead of a number.
    const std::string single = tab(both(), {{"open", "90000002:77"}, {"pilot", "5"}});
    EXPECT_TRUE(has(single, " · in Bob Pilot&#39;s mail</div>")) << single;
}

TEST_F(MailInboxTest, TheReaderSaysWhatWentWrong) {
    put_box(kAnn, {header(kAnn, 1)});
    EXPECT_TRUE(has(tab(ann()), "<p class=\"muted\">Pick a mail to read it.</p>"));
    // Neither "x" nor "1" is a key, so this is the same as having no "open" at all.
    EXPECT_TRUE(has(tab(ann(), {{"open", "x,1"}}), "Pick a mail to read it."));
    // The fake has no such mail for Ann and answers 404. The message takes the place of the reader
    // only, and the page is still rendered.
    EXPECT_TRUE(has(tab(ann(), {{"open", "90000001:9"}}),
                    "<p class=\"bad\">Couldn't open that mail: EVE has no such record [404 /characters/90000001/mail/9: Mail not found]</p>"))
        << tab(ann(), {{"open", "90000001:9"}});
    EXPECT_TRUE(has(tab(ann()), "value=\"90000001:1\"")) << "the list beside it stays";
}

}  // namespace
}  // namespace vantrel::app
