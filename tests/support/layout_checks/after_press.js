// Where the item stands on the page the press loaded, once it is ready, and
// the view of the box that scrolls it.
(async function (item, ready) {
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return 'the page was not ready';
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var e = item();
  if (!e) return 'the item is not on the page the press loaded';
  var box = e.parentElement;
  for (; box && box !== document.body; box = box.parentElement)
    if (box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY)) break;
  var r = e.getBoundingClientRect(), b = box.getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, box: [b.top + box.clientTop, b.top + box.clientTop + box.clientHeight],
          scrolled: box.scrollTop, tall: box.scrollHeight};
})
