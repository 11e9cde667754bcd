// Shared by the place checks: a box's name (its tag, id and classes), the
// boxes of its kind under a root, and the items of a box that name
// themselves (links by their address, fields by their name and value).
function name(e) {
  return e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
    (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : '');
}
function alike(c, e) {
  var n = name(e);
  return Array.from(c.getElementsByTagName(e.tagName)).filter(function (o) { return name(o) === n; });
}
function items(b) {
  return Array.from(b.querySelectorAll('a[href], input[name][value]')).map(function (k) {
    return [k.tagName === 'A' ? 'a ' + k.getAttribute('href') : 'input ' + k.name + '=' + k.value, k];
  });
}
