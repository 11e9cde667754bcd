// A cell's short text (40 characters or fewer: a name) broken a word a line
// onto three lines or more, counting only the lines its cell shows.
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  // The lines of a cell's text that show: those starting above the foot of
  // the cell's own view where the cell hides what overflows it.
  function shownLines(cell) {
    var s = getComputedStyle(cell), foot = 1e9;
    if (s.overflowY !== 'visible') {
      foot = cell.getBoundingClientRect().bottom - parseFloat(s.borderBottomWidth);
      if (s.overflowY === 'clip' && /^content-box/.test(s.overflowClipMargin || '')) foot -= parseFloat(s.paddingBottom);
    }
    var range = document.createRange(); range.selectNodeContents(cell);
    var tops = [];
    Array.from(range.getClientRects()).forEach(function (b) {
      if (b.width <= 0 || b.height <= 0 || b.top >= foot - 1) return;
      if (!tops.some(function (t) { return Math.abs(t - b.top) < b.height / 2; })) tops.push(b.top);
    });
    return tops.length;
  }
  c.querySelectorAll('td, th').forEach(function (cell) {
    var text = cell.textContent.replace(/\s+/g, ' ').trim();
    if (!text || text.length > 40 || cell.querySelector('br, select, input:not([type=hidden]), textarea, svg') || !shown(cell))
      return;
    var n = shownLines(cell);
    if (n >= 3 && n >= text.split(' ').length)
      fault('"' + text + '" a word a line: ' + n + ' lines in a column of ' + Math.round(cell.clientWidth) + ' px');
  });
  return out;
})
