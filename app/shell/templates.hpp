// The dashboard's template engine, ShellTemplates: a small Jinja-like language of
// our own ({{ value }}, filters, {% if %} and {% for %}), compiled once when the
// router is built and rendered by the shell for every page (app/page_frame).
//
// The language, exactly as far as the shell template needs it:
//   {{ expr }}            the value, HTML-escaped unless it went through `safe` or `tojson`
//   {% if expr %} ... {% elif expr %} ... {% else %} ... {% endif %}
//   {% for name in expr %} ... {% endfor %}   (a list; an undefined value draws nothing)
//   {# comment #}         and a "-" inside any delimiter trims the white space beside it
// Expressions: names, `a.b` members, "text" or 'text', whole numbers, true, false,
// none, ( ), `not`, `and`, `or` (giving one of their operands), `==`, `!=`, and the
// filters `safe`, `tojson` (JSON with <, > and & as \u escapes) and `urlencode`.
// Values are Boost.JSON values; a name the context lacks is undefined: it prints
// nothing and tests false.
#pragma once
#include "base/result.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::app {

using TemplateContext = boost::json::object;

// The escape of every value the template prints: & < > " ' / become
// "&amp;" "&lt;" "&gt;" "&quot;" "&#x27;" "&#x2f;" (unlike html_escape, which
// pages use and which leaves "/" and writes "&#39;").
std::string template_escape(std::string_view text);
void append_template_escaped(std::string& out, std::string_view text);

// The JSON filter's text: members in ascending byte order, and <, > and & written
// as \u003c, \u003e and \u0026 so that the text cannot end a script element.
std::string template_json(const boost::json::value& value);

struct CompiledTemplate;

class ShellTemplates {
public:
    ShellTemplates();
    ~ShellTemplates();
    ShellTemplates(ShellTemplates&&) noexcept;
    ShellTemplates& operator=(ShellTemplates&&) noexcept;

    // Compiles the source under the name, replacing a template of that name.
    // A syntax error gives its text and line: "unexpected end of template, expected
    // `endif` (shell.html line 12)".
    Status add(std::string name, std::string_view source);
    bool has(std::string_view name) const;

    // Renders a template; the whole text or the error (an unknown name, a loop over
    // something that is not a list, a member asked of an undefined value...).
    Result<std::string> render(std::string_view name, const TemplateContext& context) const;

private:
    std::map<std::string, std::unique_ptr<CompiledTemplate>, std::less<>> templates_;
};

inline constexpr std::string_view kShellTemplateName = "shell.html";

// The router's environment: "shell.html" compiled from the program's assets.
// Fails with "shell template: " and the engine's text.
Result<std::shared_ptr<const ShellTemplates>> load_shell_templates();

}  // namespace vantrel::app
