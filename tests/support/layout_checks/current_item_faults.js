// A current item out of sight as the page opens: the chosen link (`on`, or
// `aria-current`), or the selected or current row of a list, outside the view
// of the box that scrolls it on its own (the content area and the window
// scroll the whole screen to it, and don't count). Nothing else in view may
// tell which one the page shows.
(function () {
  var out = [];
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : ''); }
  document.querySelectorAll('a.on, [aria-current]:not([aria-current=false]), tr.sel, tr.current').forEach(function (e) {
    if (!e.getClientRects().length || e.closest('[hidden]')) return;
    var box = null;
    for (var p = e.parentElement; p && p !== document.body && !p.matches('main.content'); p = p.parentElement)
      if (p.scrollHeight > p.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(p).overflowY)) { box = p; break; }
    if (!box) return;
    var r = e.getBoundingClientRect(), top = box.getBoundingClientRect().top + box.clientTop, bottom = top + box.clientHeight;
    var inside = r.height > box.clientHeight ? r.top < bottom - 1 && r.bottom > top + 1 : r.top >= top - 1 && r.bottom <= bottom + 1;
    if (!inside)
      out.push('current "' + say(e.textContent) + '" at ' + Math.round(r.top) + '-' + Math.round(r.bottom) + ' px, out of view of ' +
               what(box) + ' (' + Math.round(top) + '-' + Math.round(bottom) + ')');
  });
  return out;
})
