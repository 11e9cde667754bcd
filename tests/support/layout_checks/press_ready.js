// Finds the shown buttons (with i < 0: how many there are); with i >= 0 scrolls
// the i-th to the middle of its view and readies its press at its middle: what
// is there before it, what is there once the press has changed the button
// (read as the change happens), and whether the press sent its form (kept
// from leaving the page). Gives the point to press, in the window's pixels.
(function (sel, i) {
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) {
    if (!e) return 'nothing';
    var k = typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : '';
    return e.tagName.toLowerCase() + k;
  }
  function shown(e) {
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (s.display === 'none' || s.visibility !== 'visible' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return e.getClientRects().length > 0;
  }
  var all = Array.from(document.querySelectorAll(sel)).filter(shown);
  if (i < 0) return all.length;
  var b = all[i];
  b.scrollIntoView({block: 'center', inline: 'nearest'});
  var r = b.getBoundingClientRect(), x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  var p = {button: b, was: Array.from(b.childNodes, function (n) { return n.cloneNode(true); }),
           name: say(b.textContent), x: x, y: y, under: '', after: null, sent: false};
  var hit = document.elementFromPoint(x, y);
  if (!hit || !b.contains(hit)) p.under = what(hit);
  p.watch = new MutationObserver(function () {
    if (p.after) return;
    var q = b.getBoundingClientRect(), h = document.elementFromPoint(x, y);
    p.after = {text: say(b.textContent), box: [q.left, q.right, q.top, q.bottom], on: !!h && b.contains(h),
               hit: what(h)};
  });
  p.watch.observe(b, {childList: true, characterData: true, subtree: true});
  p.stop = function (e) { e.preventDefault(); p.sent = true; };
  addEventListener('submit', p.stop, true);
  window.__pressed = p;
  return [x, y];
})
