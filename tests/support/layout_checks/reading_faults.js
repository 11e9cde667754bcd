// A reading's number read whole: its digits, group marks, decimal point and
// suffix on one line, however narrow the reading's box.
(function () {
  var out = [];
  var number = /[-\u2212]?\d(?:[\d,.]*\d)?[%KMBT]?/g;
  document.querySelectorAll('main.content .kpi').forEach(function (k) {
    var title = (k.querySelector('h3') || k).textContent.trim().slice(0, 30);
    var walk = document.createTreeWalker(k, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var t = n.textContent, m;
      number.lastIndex = 0;
      while ((m = number.exec(t))) {
        var r = document.createRange(); r.setStart(n, m.index); r.setEnd(n, m.index + m[0].length);
        var lines = Array.from(r.getClientRects()).filter(function (b) { return b.width > 0 && b.height > 0; });
        if (lines.some(function (b) { return b.top >= lines[0].bottom - 1; }))
          out.push('reading "' + title + '": ' + m[0] + ' broken over lines');
      }
    }
  });
  return out;
})
