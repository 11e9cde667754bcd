// A table's first cell whose text starts left of its column's heading (a
// rule meant for a row's last cell taking the 16 px a panel's first cell
// has, from a cell that is both).
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function textLeft(cell) {
    var r = cell.getBoundingClientRect(), s = getComputedStyle(cell);
    return r.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
  }
  function leftAligned(cell) { return /^(left|start)$/.test(getComputedStyle(cell).textAlign); }
  c.querySelectorAll('table').forEach(function (t) {
    if (!t.tHead || !t.tHead.rows.length || !shown(t)) return;
    var head = t.tHead.rows[0].cells[0];
    if (!head || !head.textContent.trim() || !shown(head) || !leftAligned(head)) return;
    var left = textLeft(head);
    Array.from(t.tBodies).forEach(function (body) {
      Array.from(body.rows).slice(0, 40).forEach(function (row) {
        var cell = row.cells[0];
        if (!cell || !cell.textContent.trim() || !shown(cell) || !leftAligned(cell)) return;
        var gap = left - textLeft(cell);
        if (gap > 1)
          fault('"' + say(cell.textContent) + '" starts ' + Math.round(gap) + ' px left of its heading "' +
                say(head.textContent) + '"');
      });
    });
  });
  return out;
})
