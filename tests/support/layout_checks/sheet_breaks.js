// Each width at which a media rule of the page's style sheets changes a part
// of the page shown now, as the width just below the change: a rule for a
// width up to W changes between W and W + 1, one for a width from W between
// W - 1 and W. A rule counts when one of the rules inside it names an element
// of the page (what it says of a pseudo-element or a state such as :hover
// counts for its element); one whose selector can't be read counts too. Null
// when a sheet can't be read or has a media rule of another kind than a width's.
(function () {
  var out = new Set();
  var pseudo = /::?(?:before|after|placeholder|marker|selection|first-line|first-letter|backdrop|file-selector-button|-webkit-[\w-]+)|:(?:hover|focus-visible|focus-within|focus|active|visited|link)(?![\w-])/g;
  function names(rules) {
    return Array.from(rules).some(function (r) {
      if (r.selectorText === undefined) return r.cssRules ? names(r.cssRules) : true;
      try { return !!document.querySelector(r.selectorText.replace(pseudo, '') || '*'); } catch (e) { return true; }
    });
  }
  function walk(rules) {
    for (var r of Array.from(rules)) {
      if (r instanceof CSSMediaRule) {
        var text = r.media.mediaText, widths = Array.from(text.matchAll(/\((min|max)-width:\s*(\d+)px\)/g));
        if (text.replace(/\((min|max)-width:\s*\d+px\)/g, '').replace(/\b(and|screen|all|only)\b/g, '').trim()) return false;
        if (names(r.cssRules)) widths.forEach(function (w) { out.add(w[1] === 'max' ? +w[2] : +w[2] - 1); });
        if (!walk(r.cssRules)) return false;
      } else if (r.cssRules && !walk(r.cssRules)) return false;
    }
    return true;
  }
  try {
    for (var sheet of Array.from(document.styleSheets)) if (!walk(sheet.cssRules)) return null;
  } catch (e) { return null; }
  return Array.from(out);
})
