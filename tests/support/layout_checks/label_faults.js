// A label kept to its control: no line of a button's, pill's or chip's text
// drawn past the control's own border box (wrapped under it, say), where no
// box between the two clips it.
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  function seen(e) {
    for (; e && e !== document.body; e = e.parentElement) {
      var s = getComputedStyle(e);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return true;
  }
  c.querySelectorAll('button, .btn, .pill, .chip').forEach(function (e) {
    if (!seen(e) || !e.getClientRects().length) return;
    var box = e.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    var walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      if (!n.textContent.trim() || n.parentElement.closest('svg') || !seen(n.parentElement)) continue;
      // What a box between the text and the control clips (the control's own overflow too) is cut, not spilt.
      var clip = {l: -1e9, t: -1e9, r: 1e9, b: 1e9};
      for (var p = n.parentElement; p; p = p.parentElement) {
        var s = getComputedStyle(p), r = p.getBoundingClientRect();
        if (s.overflowX !== 'visible') { clip.l = Math.max(clip.l, r.left); clip.r = Math.min(clip.r, r.right); }
        if (s.overflowY !== 'visible') { clip.t = Math.max(clip.t, r.top); clip.b = Math.min(clip.b, r.bottom); }
        if (p === e) break;
      }
      var range = document.createRange(); range.selectNodeContents(n);
      var spilt = Array.from(range.getClientRects()).some(function (q) {
        var l = Math.max(q.left, clip.l), r = Math.min(q.right, clip.r), t = Math.max(q.top, clip.t), b = Math.min(q.bottom, clip.b);
        if (r - l < 1 || b - t < 1) return false;
        return l < box.left - 1 || r > box.right + 1 || t < box.top - 1 || b > box.bottom + 1;
      });
      if (spilt) { fault(what(e) + ' "' + say(e.textContent) + '": its label spills past its box'); return; }
    }
  });
  return out;
})
