// Scrolls every box of the content that scrolls on its own, and tells where each went.
(function () {
  var c = document.querySelector('main.content'), out = [];
  if (!c) return out;
  c.querySelectorAll('*').forEach(function (e) {
    var s = getComputedStyle(e);
    var down = /auto|scroll/.test(s.overflowY) ? e.scrollHeight - e.clientHeight : 0;
    var side = /auto|scroll/.test(s.overflowX) ? e.scrollWidth - e.clientWidth : 0;
    if (down < 8 && side < 8) return;
    if (down >= 8) e.scrollTop = Math.min(900, Math.round(down * 0.6));
    if (side >= 8) e.scrollLeft = Math.min(900, Math.round(side * 0.6));
    var view = e.getBoundingClientRect(), shown = [];
    items(e).forEach(function (k) {
      var r = k[1].getBoundingClientRect();
      if (r.height && r.top >= view.top && r.bottom <= view.bottom) shown.push([k[0], r.top]);
    });
    out.push({name: name(e), nth: alike(c, e).indexOf(e), top: e.scrollTop, left: e.scrollLeft, shown: shown});
  });
  return out;
})
