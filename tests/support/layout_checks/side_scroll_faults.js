// A box in the content that scrolls sideways by a few pixels (2 to 39): its
// content all but fits, and a swipe over it cuts the first letters of every
// line. Boxes that `exempt` (a selector list) matches scroll sideways by a
// little on purpose and are passed.
(function (exempt) {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : ''); }
  c.querySelectorAll('*').forEach(function (e) {
    if (!/auto|scroll/.test(getComputedStyle(e).overflowX)) return;
    var more = e.scrollWidth - e.clientWidth;
    if (more < 2 || more >= 40 || !shown(e) || (exempt && e.matches(exempt))) return;
    var panel = e.closest('.panel'), h = panel && panel.querySelector('h2, h3');
    fault(what(e) + (h ? ' in "' + say(h.textContent) + '"' : '') + ' scrolls sideways by ' + more + ' px: ' +
          e.scrollWidth + ' in ' + e.clientWidth);
  });
  return out;
})
