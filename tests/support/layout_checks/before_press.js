// Where the watched item stands and the point the press goes to, once the
// page's letters are drawn and its scrolls have reached its handlers.
(async function (item, press) {
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var e = item(), p = press() || e;
  if (!e) return 'the item is not on the page';
  var r = e.getBoundingClientRect(), q = p.getBoundingClientRect(), x = q.left + q.width / 2, y = q.top + q.height / 2;
  var hit = document.elementFromPoint(x, y);
  if (!hit || !p.contains(hit))
    return 'the press at ' + Math.round(x) + ', ' + Math.round(y) + ' would land on ' + (hit ? hit.tagName.toLowerCase() : 'nothing');
  var box = e.parentElement;
  for (; box && box !== document.body; box = box.parentElement)
    if (box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY)) break;
  var b = box.getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, x: x, y: y, text: e.textContent.trim().replace(/\s+/g, ' ').slice(0, 40),
          box: [b.top + box.clientTop, b.top + box.clientTop + box.clientHeight], scrolled: box.scrollTop,
          tall: box.scrollHeight};
})
