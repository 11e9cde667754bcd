// A count or short number read whole: a text that is only a number, a count
// ("1 / 1", "12 of 40") or an amount ("3.4M", "+12%") drawn on one line.
// Prose that holds a number is not one; nor is a text built of lines (a
// break or boxes stacked in it).
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  var amount = '[-\u2212+\u00D7x]?\\d[\\d.,:\u202F\u00A0]*\\s?(?:%|[KMBTkmb]\\b)?';
  var short = new RegExp('^' + amount + '(?:\\s*(?:/|\u00B7|of|\u00D7|x|\u2013|-)\\s*' + amount + ')?$');
  var skip = 'script, style, template, noscript, select, option, textarea, svg';
  function seen(e) {
    for (; e && e !== document.body; e = e.parentElement) {
      var s = getComputedStyle(e);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return true;
  }
  function number(t) { t = t.replace(/\s+/g, ' ').trim(); return t.length <= 16 && /\d/.test(t) && short.test(t) ? t : ''; }
  function broken(nodes) {
    var lines = [];
    nodes.forEach(function (n) {
      var range = document.createRange(); range.selectNodeContents(n);
      Array.from(range.getClientRects()).forEach(function (b) { if (b.width > 0 && b.height > 0) lines.push(b); });
    });
    return lines.some(function (b) { return b.top >= lines[0].bottom - 1 || b.bottom <= lines[0].top + 1; });
  }
  function texts(e) {
    var nodes = [], walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) if (n.textContent.trim()) nodes.push(n);
    return nodes;
  }
  // A number in a text of its own, and one whose parts are in boxes of their
  // own ("<b>1</b> / 1"), read as the box that holds them all.
  var boxes = new Set();
  var walk = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
  for (var n = walk.nextNode(); n; n = walk.nextNode()) {
    var t = n.textContent.trim(), pe = n.parentElement;
    if (!t || t.length > 16 || !/\d/.test(t) || !pe || pe.closest(skip) || !seen(pe)) continue;
    if (number(t) && broken([n])) fault('"' + number(t) + '" broken over two lines');
    for (var p = pe; p && p !== c && p.textContent.trim().length <= 16; p = p.parentElement) boxes.add(p);
  }
  boxes.forEach(function (e) {
    var t = number(e.textContent);
    if (!t || !e.childElementCount) return;
    var stacked = Array.from(e.querySelectorAll('*')).some(function (d) {
      return d.tagName === 'BR' || !/^inline/.test(getComputedStyle(d).display);
    });
    if (!stacked && broken(texts(e))) fault('"' + t + '" broken over two lines');
  });
  return out;
})
