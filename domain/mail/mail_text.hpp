// Mail texts for reading: a body in the game's markup turned into plain text,
// and the short age of a mail the mail list shows. The mail reader, the compose
// form's quotes and the mail lists call these.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::domain {

// Three passes, each linear in the text and without recursion: tags go (br and
// div, and a closing p, become line breaks), the character references
// &lt; &gt; &amp; &quot; &apos; &nbsp; and &#N; / &#xH; are decoded once, and the
// lines lose their trailing white space, blank runs folding into one blank line
// with none at either end.
std::string mail_body_to_text(std::string_view body);

// "{m} min" below an hour, "{h} h" below a day, "yesterday" below two days,
// "{d} days" below 60 days, else the date (the timestamp's first 10 bytes).
// `now` is Unix seconds; a mail from the future is 0 minutes old; a timestamp
// that doesn't read gives the empty text.
std::string mail_age_text(std::string_view timestamp, double now);

}  // namespace vantrel::domain
