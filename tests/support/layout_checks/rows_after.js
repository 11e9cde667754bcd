// Once the page the press loaded is ready, what of `before` does not hold.
(async function (list, key, item, ready, before, anchor, stay) {
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return 'the page was not ready';
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var box = list();
  if (!box) return 'the list is not on the page the press loaded';
  var view = freeView(box), now = {}, rows = before.rows, faults = [];
  box.querySelectorAll('tr, li').forEach(function (r) {
    var k = key(r), b = r.getBoundingClientRect();
    if (k && !(k in now)) now[k] = {top: b.top, h: b.height};
  });
  function px(v) { return Math.round(v); }
  // The row acted on, or the first row in view when it was not in view.
  var ref = rows.findIndex(function (r) { return r.key === anchor && r.shown; });
  if (ref < 0) ref = rows.findIndex(function (r) { return r.shown; });
  function change(q) { var n = now[rows[q].key]; return (n ? n.h : 0) - rows[q].h; }
  var moved = [], checked = 0;
  rows.forEach(function (r, i) {
    var n = now[r.key];
    if (!r.shown || !n || ref < 0) return;
    var want = r.top;
    if (i < ref) for (var q = i; q < ref; ++q) want -= change(q);
    else for (var q = ref; q < i; ++q) want += change(q);
    if (want + n.h <= view.top + 1 || want >= view.bottom - 1) return;
    ++checked;
    if (Math.abs(n.top - want) > 3)
      moved.push('"' + r.text + '" ' + px(r.top) + ' -> ' + px(n.top) + ' px, not ' + px(want));
  });
  if (stay && moved.length)
    faults.push(moved.length + ' of the ' + checked + ' rows that stood in view moved: ' + moved.slice(0, 3).join('; '));
  else if (stay && checked < 2)
    faults.push('only ' + checked + ' of the rows that stood in view are in view again');
  var a = rows.find(function (r) { return r.key === anchor && r.whole; }), an = a && now[a.key];
  if (an && an.h <= view.bottom - view.top && (an.top < view.top - 1 || an.top + an.h > view.bottom + 1))
    faults.push('"' + a.text + '" does not show whole below the list\'s heading: at ' + px(an.top) + '-' + px(an.top + an.h) +
                ' px, the view below the heading ' + px(view.top) + '-' + px(view.bottom) + ' px');
  if (before.item !== null) {
    var it = item();
    if (!it) faults.push('the pressed item is not on the page the press loaded');
    else if (Math.abs(it.getBoundingClientRect().top - before.item) > 3)
      faults.push('the pressed item moved from under the pointer: ' + px(before.item) + ' -> ' +
                  px(it.getBoundingClientRect().top) + ' px');
  }
  if (faults.length)
    faults.push('the view below the heading ' + px(before.view[0]) + '-' + px(before.view[1]) + ' px scrolled ' +
                px(before.view[2]) + ', then ' + px(view.top) + '-' + px(view.bottom) + ' px scrolled ' + px(view.scrolled));
  return faults.join('; ');
})
