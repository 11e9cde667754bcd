// The scroll bars the sheet draws: 10 px wide, or as tall for a bar along a
// box's foot, in every box that scrolls on its own and in the window's.
(function () {
  var out = [];
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  var root = document.documentElement, wide = 10;
  var upright = innerWidth - root.clientWidth, sideways = innerHeight - root.clientHeight;
  if (upright > wide) fault('the window\'s scroll bar is ' + upright + ' px wide');
  if (sideways > wide) fault('the window\'s sideways scroll bar is ' + sideways + ' px high');
  document.querySelectorAll('body *').forEach(function (e) {
    var s = getComputedStyle(e);
    if (!/auto|scroll/.test(s.overflowX + s.overflowY) || !e.getClientRects().length) return;
    var bar = e.offsetWidth - e.clientWidth - parseFloat(s.borderLeftWidth) - parseFloat(s.borderRightWidth);
    var foot = e.offsetHeight - e.clientHeight - parseFloat(s.borderTopWidth) - parseFloat(s.borderBottomWidth);
    var name = what(e) + ((e.querySelector('h2, h3, h4') || {}).textContent ? ' "' + say(e.querySelector('h2, h3, h4').textContent) + '"' : '');
    if (bar > wide + 0.5) fault('scroll bar of ' + name + ' is ' + Math.round(bar) + ' px wide');
    if (foot > wide + 0.5) fault('sideways scroll bar of ' + name + ' is ' + Math.round(foot) + ' px high');
  });
  return out;
})
