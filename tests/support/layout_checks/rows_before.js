// Where every row of the list stands, each by its key, whether it shows whole,
// and the point the press goes to, once the page's letters are drawn.
(async function (list, key, press, item) {
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var box = list(), p = press(), it = item();
  if (!box) return 'the list is not on the page';
  if (!p) return 'what is to be pressed is not on the page';
  // A link wrapped over lines is pressed at the middle of its middle line.
  var lines = p.getClientRects(), q = lines.length ? lines[Math.floor(lines.length / 2)] : p.getBoundingClientRect();
  var x = q.left + q.width / 2, y = q.top + q.height / 2;
  var hit = document.elementFromPoint(x, y);
  if (!hit || !p.contains(hit))
    return 'the press at ' + Math.round(x) + ', ' + Math.round(y) + ' would land on ' + (hit ? hit.tagName.toLowerCase() : 'nothing');
  var view = freeView(box), rows = [];
  box.querySelectorAll('tr, li').forEach(function (r) {
    var k = key(r), b = r.getBoundingClientRect();
    if (k) rows.push({key: k, top: b.top, h: b.height, text: words(r),
                      shown: b.height > 0 && b.bottom > view.top + 1 && b.top < view.bottom - 1,
                      whole: b.height > 0 && b.top >= view.top - 0.5 && b.bottom <= view.bottom + 0.5});
  });
  return {x: x, y: y, view: [view.top, view.bottom, view.scrolled], rows: rows,
          item: it ? it.getBoundingClientRect().top : null};
})
