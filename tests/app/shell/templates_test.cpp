// The template engine: what each construct of the language prints, how values
// are escaped, the JSON filter's safety in a script element, and the errors a
// broken template or context gives.
#include "app/shell/templates.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// The context must be a JSON object; a list or malformed text throws and fails the test. The
// object is returned by value because the parsed value is a temporary.
TemplateContext ctx_of(std::string_view json_text) {
    return json::parse(json_text).as_object();
}

// Compiles and renders in one step, so errors from both stages come back through the same result.
// The name t.html is what the expected messages below quote, and the environment is new on each
// call, so no template carries over.
Result<std::string> render_source(std::string_view source, std::string_view context_json = "{}") {
    ShellTemplates env;
    if (auto added = env.add("t.html", source); !added) return std::unexpected(added.error());
    return env.render("t.html", ctx_of(context_json));
}

TEST(TemplateEscape, EscapesTheSixCharactersOfTheShell) {
    struct Case {
        std::string in, want;
    };
    // The slash is escaped too, which is why links in the shell tests read &#x2f;. Text that is
    // already escaped is escaped again ("&amp;" becomes "&amp;amp;"), so a value must pass through
    // once. Multi-byte characters stay as they are.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a & b", "a &amp; b"},
        {"<script>", "&lt;script&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it&#x27;s"},
        {"/access?x=1", "&#x2f;access?x=1"},
        {"&<>\"'/", "&amp;&lt;&gt;&quot;&#x27;&#x2f;"},
        {"Ærøskøbing ★ · —", "Ærøskøbing ★ · —"},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(template_escape(c.in), c.want) << c.in;
}

TEST(TemplateJson, CannotEndAScriptElement) {
    json::value v = json::parse(R"({"tip":"</script><b>&amp;","b":[1,2.5,true,null],"a":"x"})");
    const std::string out = template_json(v);
    EXPECT_EQ(out, R"({"a":"x","b":[1,2.5,true,null],"tip":"\u003c/script\u003e\u003cb\u003e\u0026amp;"})");
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_EQ(out.find('>'), std::string::npos);
    EXPECT_EQ(out.find('&'), std::string::npos);
    // Object equality ignores member order, so the sorting does not disturb this comparison.
    EXPECT_EQ(json::parse(out), v) << "the escapes read back as the same value";
}

TEST(TemplateRender, PrintsEachConstructAsTheLanguageSays) {
    struct Case {
        std::string name, source, context, want;
    };
    // Some rules are easy to break. "or" and "and" give an operand, not a boolean. A double keeps
    // its fraction, so 2.0 prints as "2.0". A minus sign in a tag removes the white space on that
    // side: in the list case each round prints a line break, two spaces and its item, and the
    // break before endfor is dropped, so no blank lines appear.
    const Case cases[] = {
        {"text only", "<p>{ not a tag }</p>", "{}", "<p>{ not a tag }</p>"},
        {"variable escaped", "{{ t }}", R"({"t":"<a href='/x'>"})", "&lt;a href=&#x27;&#x2f;x&#x27;&gt;"},
        {"safe keeps markup", "{{ t | safe }}", R"({"t":"<b>/x</b>"})", "<b>/x</b>"},
        {"member", "{{ a.b.c }}", R"({"a":{"b":{"c":"deep"}}})", "deep"},
        {"missing member of a map", "[{{ a.nope }}]", R"({"a":{}})", "[]"},
        {"undefined prints nothing", "[{{ nope }}]", "{}", "[]"},
        {"none prints nothing", "[{{ n }}]", R"({"n":null})", "[]"},
        {"numbers and booleans", "{{ i }} {{ u }} {{ d }} {{ w }} {{ t }} {{ f }}",
         R"({"i":-5,"u":18446744073709551615,"d":1.5,"w":2.0,"t":true,"f":false})",
         "-5 18446744073709551615 1.5 2.0 true false"},
        {"literals", R"({{ "a\"b" }}{{ 'c' }}{{ 42 }}{{ none }}{{ true }})", "{}", "a&quot;bc42true"},
        {"if else", "{% if x %}yes{% else %}no{% endif %}", R"({"x":""})", "no"},
        {"if elif", "{% if a %}A{% elif b %}B{% elif c %}C{% else %}D{% endif %}", R"({"a":0,"b":[],"c":[1]})", "C"},
        {"truthiness of undefined, empty map, zero", "{% if u or m or z %}x{% else %}none{% endif %}",
         R"({"m":{},"z":0.0})", "none"},
        {"not", "{% if not x %}off{% endif %}", R"({"x":false})", "off"},
        {"or gives the first true operand", "{{ a or b or 'signed in' }}", R"({"a":"","b":"Hauler"})", "Hauler"},
        {"or falls through to the literal", "{{ a or b or 'signed in' }}", R"({"a":"","b":""})", "signed in"},
        {"and gives the deciding operand", "[{{ a and b }}][{{ c and b }}]", R"({"a":"x","b":"y","c":""})", "[y][]"},
        {"equal texts", "{% if a == 'Unassigned' %}u{% endif %}{% if a != 'x' %}n{% endif %}",
         R"({"a":"Unassigned"})", "un"},
        {"equal numbers across kinds", "{% if a == b %}same{% endif %}{% if a == c %}also{% endif %}",
         R"({"a":90000001,"b":90000001.0,"c":18446744073709551615})", "same"},
        {"none is not a number", "{% if id == n %}eq{% else %}ne{% endif %}", R"({"id":5,"n":null})", "ne"},
        {"loop", "{% for p in ps %}<{{ p.n }}>{% endfor %}", R"({"ps":[{"n":"a"},{"n":"b"}]})", "<a><b>"},
        {"nested loop sees the outer name", "{% for g in gs %}{% for p in g.ps %}{{ g.a }}:{{ p }};{% endfor %}{% endfor %}",
         R"({"gs":[{"a":"x","ps":[1,2]},{"a":"y","ps":[3]}]})", "x:1;x:2;y:3;"},
        {"loop name hides the context", "{% for x in xs %}{{ x }}{% endfor %}{{ x }}", R"({"xs":[1,2],"x":"ctx"})",
         "12ctx"},
        {"loop over undefined draws nothing", "[{% for x in nope %}x{% endfor %}]", "{}", "[]"},
        {"tojson", "{{ v | tojson }}", R"({"v":{"b":"</script>","a":1}})", R"({"a":1,"b":"\u003c/script\u003e"})"},
        {"tojson of a text", "{{ t | tojson }}", R"({"t":"a&b"})", R"("a\u0026b")"},
        {"urlencode", "/access?account={{ a | urlencode }}", R"({"a":"Main Fleet/2 & co"})",
         "/access?account=Main%20Fleet%2F2%20%26%20co"},
        {"urlencode of a number", "{{ n | urlencode }}", R"({"n":12})", "12"},
        {"comment", "a{# anything {{ here }} #}b", "{}", "ab"},
        {"trim before and after", "<ul>\n  {%- for x in xs %}\n  <li>{{ x }}</li>\n  {%- endfor %}\n</ul>",
         R"({"xs":[1,2]})", "<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>"},
        {"trim after output", "{{ a -}}   \n  b", R"({"a":"x"})", "xb"},
        {"parentheses", "{% if not (a or b) %}neither{% endif %}", R"({"a":0,"b":""})", "neither"},
    };
    for (const auto& c : cases) {
        auto out = render_source(c.source, c.context);
        // Must be fatal, because the next line dereferences the result. The error text is read
        // just when the assertion fails, since a successful result holds none.
        ASSERT_TRUE(out) << c.name << ": " << out.error().text;
        EXPECT_EQ(*out, c.want) << c.name;
    }
}

TEST(TemplateRender, SyntaxErrorsNameTheProblemAndLine) {
    struct Case {
        std::string source, want;
    };
    const Case cases[] = {
        {"{% if x %}open", "unexpected end of template, expected `endif` (t.html line 1)"},
        {"a\n{% for x in xs %}\nb", "unexpected end of template, expected `endfor` (t.html line 2)"},
        {"a\n\n{% endif %}", "unexpected `endif` (t.html line 3)"},
        {"{% if a %}{% endfor %}{% endif %}", "unexpected `endfor` (t.html line 1)"},
        {"{% if a %}x{% else %}y{% elif b %}z{% endif %}", "unexpected `elif` after `else` (t.html line 1)"},
        {"{{ x | upper }}", "unknown filter `upper` (t.html line 1)"},
        {"{% set x = 1 %}", "unknown statement `set` (t.html line 1)"},
        {"{%  %}", "empty statement (t.html line 1)"},
        {"{{ x", "missing `}}` (t.html line 1)"},
        {"{# note", "unterminated comment (t.html line 1)"},
        {"{{ 'open }}", "unterminated text (t.html line 1)"},
        {"{{ a b }}", "unexpected `b` (t.html line 1)"},
        {"{{ a. }}", "expected a member name after `.`, found end of expression (t.html line 1)"},
        {"{{ }}", "unexpected end of expression (t.html line 1)"},
        {"{{ a + b }}", "unexpected character `+` (t.html line 1)"},
        {"{% for x of xs %}{% endfor %}", "expected `in`, found `of` (t.html line 1)"},
        {"{% endif extra %}", "unexpected `endif` (t.html line 1)"},
        {"{% if a %}{% endif x %}", "`endif` takes nothing after it (t.html line 1)"},
        {"{{ (a }}", "expected `)`, found end of expression (t.html line 1)"},
        {"{{ 99999999999999999999 }}", "number out of range (t.html line 1)"},
    };
    for (const auto& c : cases) {
        // Rendered with the empty default context, which does not matter here: the compile step
        // fails before any value is looked up.
        auto out = render_source(c.source);
        ASSERT_FALSE(out) << c.source;
        EXPECT_EQ(out.error().text, c.want) << c.source;
    }
}

TEST(TemplateRender, ContextFaultsFailTheWholeRender) {
    struct Case {
        std::string source, context, want;
    };
    // These templates compile; the values make them fail. Undefined and null are treated
    // differently: looping over an undefined name draws nothing, looping over null is an error.
    // Printing either gives nothing, but asking either for a member fails. So a missing last
    // member is tolerated, while a missing value in the middle of a path is not.
    const Case cases[] = {
        {"ok\n{% for x in t %}{% endfor %}", R"({"t":"text"})", "cannot loop over a text (t.html line 2)"},
        {"{% for x in m %}{% endfor %}", R"({"m":{}})", "cannot loop over a map (t.html line 1)"},
        {"{% for x in n %}{% endfor %}", R"({"n":null})", "cannot loop over none (t.html line 1)"},
        {"{{ u.name }}", "{}", "an undefined value has no member `name` (t.html line 1)"},
        {"{{ n.name }}", R"({"n":null})", "none has no member `name` (t.html line 1)"},
        {"{{ l }}", R"({"l":[1]})", "cannot print a list (t.html line 1)"},
        {"{{ u | tojson }}", "{}", "cannot write an undefined value as JSON (t.html line 1)"},
        {"{{ l | urlencode }}", R"({"l":[]})", "cannot URL-encode a list (t.html line 1)"},
    };
    for (const auto& c : cases) {
        // Even where text such as "ok" was printed before the fault, the result holds the error
        // and no output.
        auto out = render_source(c.source, c.context);
        ASSERT_FALSE(out) << c.source;
        EXPECT_EQ(out.error().text, c.want) << c.source;
    }
}

TEST(TemplateEnvironment, FindsTemplatesByNameAndReplacesThem) {
    ShellTemplates env;
    // An unknown name is an ordinary error in the result. This message has no line number, as no
    // template was read, and the page frame puts "template: " in front of it in its 500 answer.
    EXPECT_EQ(env.render("shell.html", {}).error().text, "template `shell.html` not found");
    ASSERT_TRUE(env.add("shell.html", "one"));
    // Adding under a name already taken succeeds and replaces the template; the render below must
    // give "two".
    ASSERT_TRUE(env.add("shell.html", "two"));
    EXPECT_TRUE(env.has("shell.html"));
    EXPECT_FALSE(env.has("other.html"));
    EXPECT_EQ(env.render("shell.html", {}).value(), "two");
    // A failed compile keeps the template that was there.
    EXPECT_FALSE(env.add("shell.html", "{% if %}"));
    EXPECT_EQ(env.render("shell.html", {}).value(), "two");
}

// Catches a syntax error in the real shell template without drawing a page. Faults that depend on
// the context do not show here, as nothing is rendered; the page frame tests cover those.
TEST(TemplateEnvironment, TheCompiledInShellTemplateCompiles) {
    auto env = load_shell_templates();
    ASSERT_TRUE(env) << env.error().text;
    EXPECT_TRUE((*env)->has("shell.html"));
}

}  // namespace
}  // namespace vantrel::app
