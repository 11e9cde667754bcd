// Shared by the row checks: the rows of a list's view a row shows whole in,
// below what the list keeps stuck at its top (a table's heading) where it is
// stuck, inside its border; and an element's words, shortened.
function freeView(box) {
  var b = box.getBoundingClientRect(), top = b.top + box.clientTop;
  var view = {top: top, bottom: top + box.clientHeight, scrolled: box.scrollTop};
  box.querySelectorAll('*').forEach(function (e) {
    var s = getComputedStyle(e);
    if (s.position !== 'sticky' || s.top === 'auto' || !e.getClientRects().length) return;
    var r = e.getBoundingClientRect();
    if (r.top <= top + parseFloat(s.top) + 1 && r.bottom > view.top) view.top = Math.max(view.top, r.bottom);
  });
  return view;
}
function words(e) { return e.textContent.trim().replace(/\s+/g, ' ').slice(0, 40); }
