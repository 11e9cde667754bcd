// Vantrel's shell script: the frame's behaviour on every dashboard page.
// Texts that come from the server's answers, the game or the user reach the page
// through textContent only, and every address taken from an answer must be a
// path on this origin.
(function () {
  "use strict";

  var timers = window.__shellTimers || {};
  // The browser's own timer functions: a soft reload clears the page's timers, never these.
  var st = timers.st || window.setTimeout.bind(window);
  var si = timers.si || window.setInterval.bind(window);

  // ---- 1. Page data ----
  var data = {};
  try {
    var dataEl = document.getElementById("shell-data");
    var raw = dataEl ? dataEl.textContent.trim() : "";
    data = JSON.parse(raw || "{}") || {};
  } catch (e) {
    data = {};
  }
  var screens = Array.isArray(data.screens) ? data.screens : [];
  var actions = Array.isArray(data.actions) ? data.actions : [];

  function contentEl() {
    return document.querySelector("main.content");
  }

  // A path on this origin ("/x?y#z"), or null for anything else.
  function safePath(href) {
    if (typeof href !== "string" || href === "") return null;
    if (href.charAt(0) !== "/" && href.charAt(0) !== "?") return null;
    if (href.slice(0, 2) === "//" || href.slice(0, 2) === "/\\") return null;
    try {
      var u = new URL(href, location.href);
      if (u.origin !== location.origin) return null;
      return u.pathname + u.search + u.hash;
    } catch (e) {
      return null;
    }
  }

  function actionPath(id, fallback) {
    for (var i = 0; i < actions.length; i++) {
      if (actions[i] && actions[i].id === id) return safePath(actions[i].path) || fallback;
    }
    return fallback;
  }

  // Posts the fields as a form (no body without fields) and reads the answer as JSON.
  // A failed status reads as {ok: false, message: "Error N"} unless the answer has its
  // own message; a network failure rejects.
  function post(path, fields) {
    var init = { method: "POST", credentials: "same-origin", headers: {} };
    if (fields) {
      var body = new URLSearchParams();
      Object.keys(fields).forEach(function (k) {
        body.append(k, fields[k] == null ? "" : String(fields[k]));
      });
      init.body = body;
    }
    return fetch(path, init).then(function (res) {
      return res.text().then(function (text) {
        var answer = null;
        try {
          answer = text ? JSON.parse(text) : null;
        } catch (e) {
          answer = null;
        }
        if (!answer || typeof answer !== "object" || Array.isArray(answer)) answer = {};
        if (!res.ok) {
          var failed = { ok: false, message: typeof answer.message === "string" && answer.message ? answer.message : "Error " + res.status };
          if (answer.href) failed.href = answer.href;
          if (answer.label) failed.label = answer.label;
          return failed;
        }
        return answer;
      });
    });
  }

  function getJson(path, signal) {
    return fetch(path, { credentials: "same-origin", signal: signal }).then(function (res) {
      if (!res.ok) throw new Error("status " + res.status);
      return res.json();
    });
  }

  function text(v) {
    return typeof v === "string" ? v : v == null ? "" : String(v);
  }

  // ---- 8. Notice ----
  var noticeEl = document.getElementById("notice");
  function notice(message, action) {
    if (!noticeEl) return;
    var textEl = noticeEl.querySelector(".notice-text");
    var link = noticeEl.querySelector(".notice-action");
    if (textEl) textEl.textContent = text(message);
    if (link) {
      var href = action ? safePath(action.href) : null;
      if (href) {
        link.setAttribute("href", href);
        link.textContent = text(action.label);
        link.hidden = false;
      } else {
        link.removeAttribute("href");
        link.textContent = "";
        link.hidden = true;
      }
    }
    noticeEl.hidden = false;
  }
  if (noticeEl) {
    var closeBtn = noticeEl.querySelector(".notice-close");
    if (closeBtn) closeBtn.addEventListener("click", function () { noticeEl.hidden = true; });
  }
  function answerAction(answer, fallbackLabel) {
    return answer && answer.href ? { href: answer.href, label: answer.label || fallbackLabel } : null;
  }

  // ---- 2. EVE clock ----
  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }
  function tickClock() {
    var d = new Date();
    document.querySelectorAll("[data-eve-clock]").forEach(function (el) {
      el.textContent = two(d.getUTCHours()) + ":" + two(d.getUTCMinutes());
    });
  }
  tickClock();
  si(tickClock, 15000);

  // ---- 3. Scroll restore ----
  var scrollKey = "vantrel.scroll:" + location.href;
  try {
    var stored = sessionStorage.getItem(scrollKey);
    if (stored !== null) {
      sessionStorage.removeItem(scrollKey);
      var c0 = contentEl();
      var y = Number(stored);
      if (c0) c0.scrollTop = isFinite(y) ? y : 0;
    }
  } catch (e) {}

  var binders = [];
  function binder(fn) {
    binders.push(fn);
  }
  // Marks an element as wired by one binder, so a second run leaves it alone.
  function once(el, name) {
    var key = "__vt_" + name;
    if (el[key]) return false;
    el[key] = true;
    return true;
  }
  function each(root, selector, fn) {
    if (root.matches && root.matches(selector)) fn(root);
    root.querySelectorAll(selector).forEach(fn);
  }

  // ---- 4. Sortable tables ----
  var BLANKS = ["", "—", "–", "-", "n/a", "?"];
  function isBlank(v) {
    return BLANKS.indexOf(v.trim().toLowerCase()) >= 0;
  }
  var SCALE = { K: 1e3, M: 1e6, B: 1e9, T: 1e12 };
  function readNumber(v) {
    var s = v.trim().replace(/\u2212/g, "-");
    if (/^\d{4}-\d{2}-\d{2}/.test(s) || /^\d+:\d/.test(s)) return null;
    var m = /^([+-]?)\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?|\.\d+)([KMBT]?)/.exec(s);
    if (!m) return null;
    if (m[3]) {
      var after = s.charAt(m[0].length);
      if (after && /[A-Za-z0-9²³]/.test(after)) return null;
    }
    var n = parseFloat(m[2].replace(/,/g, ""));
    if (m[3]) n *= SCALE[m[3]];
    return m[1] === "-" ? -n : n;
  }
  function cellValue(row, col) {
    var cell = row.children[col];
    if (!cell) return "";
    var v = cell.getAttribute("data-v");
    return v !== null ? v : cell.textContent;
  }
  function sortTable(table, th) {
    var body = table.tBodies[0];
    if (!body) return;
    var col = Array.prototype.indexOf.call(th.parentNode.children, th);
    var rows = Array.prototype.slice.call(body.rows);
    var values = rows.map(function (r) { return cellValue(r, col); });
    var seen = false, numeric = true;
    rows.forEach(function (r, i) {
      if (r.classList.contains("group") || r.classList.contains("total")) return;
      if (isBlank(values[i])) return;
      seen = true;
      if (readNumber(values[i]) === null) numeric = false;
    });
    numeric = seen && numeric;
    var desc;
    if (th.classList.contains("asc")) desc = true;
    else if (th.classList.contains("desc")) desc = false;
    else desc = numeric;
    Array.prototype.forEach.call(th.parentNode.children, function (h) {
      h.classList.remove("asc", "desc");
      if (!h.classList.contains("nosort")) h.setAttribute("aria-sort", "none");
    });
    th.classList.add(desc ? "desc" : "asc");
    th.setAttribute("aria-sort", desc ? "descending" : "ascending");

    var keyOf = new Map();
    rows.forEach(function (r, i) {
      var v = values[i];
      if (isBlank(v)) keyOf.set(r, null);
      else keyOf.set(r, numeric ? readNumber(v) : v.trim().toLowerCase());
    });
    function compare(a, b) {
      var x = keyOf.get(a), y = keyOf.get(b);
      if (x === null || y === null) return x === null ? (y === null ? 0 : 1) : -1;
      var c = numeric ? (x < y ? -1 : x > y ? 1 : 0) : x.localeCompare(y, undefined, { numeric: true });
      return desc ? -c : c;
    }
    var segments = [{ head: null, rows: [] }], totals = [];
    rows.forEach(function (r) {
      if (r.classList.contains("total")) totals.push(r);
      else if (r.classList.contains("group")) segments.push({ head: r, rows: [] });
      else segments[segments.length - 1].rows.push(r);
    });
    var frag = document.createDocumentFragment();
    segments.forEach(function (s) {
      if (s.head) frag.appendChild(s.head);
      s.rows.sort(compare).forEach(function (r) { frag.appendChild(r); });
    });
    totals.forEach(function (r) { frag.appendChild(r); });
    body.appendChild(frag);
  }
  binder(function (root) {
    each(root, "table.sortable", function (table) {
      table.querySelectorAll("th").forEach(function (th) {
        if (th.closest("table") !== table) return;
        if (!th.textContent.trim()) th.classList.add("nosort");
        else if (!th.classList.contains("nosort")) th.setAttribute("aria-sort", "none");
      });
    });
  });
  document.addEventListener("click", function (e) {
    var th = e.target.closest && e.target.closest("th");
    if (!th) return;
    var table = th.closest("table");
    if (!table || !table.classList.contains("sortable")) return;
    if (!th.textContent.trim() || th.classList.contains("nosort")) return;
    var inner = e.target.closest("a, button, input, select, label");
    if (inner && th.contains(inner)) return;
    sortTable(table, th);
  });

  // ---- 5. Copy ----
  function postCopy(value) {
    return post("/copy", { text: value })
      .then(function (answer) { return answer.ok === true; })
      .catch(function () { return false; });
  }
  function copyText(value) {
    value = text(value);
    // The game may have come to the front: the program writes the clipboard instead.
    if (!document.hasFocus()) return postCopy(value);
    var viaApi = navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(value).then(function () { return true; }, function () { return false; })
      : Promise.resolve(false);
    return viaApi.then(function (done) {
      if (done) return true;
      var ok = false;
      try {
        var area = document.createElement("textarea");
        area.value = value;
        area.setAttribute("readonly", "");
        area.style.position = "fixed";
        area.style.left = "-9999px";
        document.body.appendChild(area);
        area.select();
        ok = document.execCommand("copy");
        area.remove();
      } catch (e) {
        ok = false;
      }
      return ok ? true : postCopy(value);
    });
  }

  // ---- 6. Visited rows ----
  function visitKey() {
    var tab = new URLSearchParams(location.search).get("tab");
    return "opened:" + location.pathname + (tab === null ? "" : tab);
  }
  function loadVisits() {
    try {
      var v = JSON.parse(localStorage.getItem(visitKey()) || "null");
      if (v && typeof v === "object") {
        return { current: typeof v.current === "string" ? v.current : null, seen: Array.isArray(v.seen) ? v.seen.filter(function (k) { return typeof k === "string"; }) : [] };
      }
    } catch (e) {}
    return { current: null, seen: [] };
  }
  function drawVisits() {
    var v = loadVisits();
    document.querySelectorAll("tr[data-key]").forEach(function (row) {
      var key = row.getAttribute("data-key");
      row.classList.toggle("current", key === v.current);
      row.classList.toggle("visited", v.seen.indexOf(key) >= 0);
    });
  }
  function markRow(row) {
    if (!row || !row.hasAttribute("data-key")) return;
    var key = row.getAttribute("data-key");
    var v = loadVisits();
    v.current = key;
    if (v.seen.indexOf(key) < 0) v.seen.push(key);
    if (v.seen.length > 500) v.seen = v.seen.slice(v.seen.length - 500);
    try {
      localStorage.setItem(visitKey(), JSON.stringify(v));
    } catch (e) {}
    drawVisits();
    // Storage may be refused: the row still shows as current.
    document.querySelectorAll("tr[data-key].current").forEach(function (r) { if (r !== row) r.classList.remove("current"); });
    row.classList.add("current");
  }
  function keyedRow(el) {
    var row = el && el.closest ? el.closest("tr[data-key]") : null;
    return row;
  }
  binder(function (root) {
    drawVisits();
    each(root, "tbody", function (body) {
      if (!once(body, "visits")) return;
      body.addEventListener("click", function (e) {
        if (e.target.closest("button, a, input, select, textarea, label")) return;
        var row = keyedRow(e.target);
        if (row && body.contains(row)) markRow(row);
      });
    });
  });

  // ---- 7. Copy buttons ----
  function flash(btn, message) {
    if (btn.__vt_flash) clearTimeout(btn.__vt_flash.timer);
    else btn.__vt_flash = { old: Array.prototype.slice.call(btn.childNodes) };
    btn.textContent = message;
    btn.__vt_flash.timer = st(function () {
      btn.replaceChildren.apply(btn, btn.__vt_flash.old);
      btn.__vt_flash = null;
    }, 1200);
  }
  binder(function (root) {
    each(root, "[data-copy]", function (btn) {
      if (!once(btn, "copy")) return;
      btn.addEventListener("click", function (e) {
        e.preventDefault();
        markRow(keyedRow(btn));
        copyText(btn.getAttribute("data-copy")).then(function (ok) { flash(btn, ok ? "Copied" : "Copy failed"); });
      });
    });
  });

  // ---- 9. Bookmark forms ----
  binder(function (root) {
    each(root, "form", function (form) {
      if (form.getAttribute("action") !== "/bookmarks/go" || !once(form, "bookmark")) return;
      form.addEventListener("submit", function (e) {
        e.preventDefault();
        var btn = form.querySelector("button");
        if (btn) btn.disabled = true;
        var fields = {};
        new FormData(form).forEach(function (v, k) { fields[k] = typeof v === "string" ? v : ""; });
        post("/bookmarks/go", fields)
          .then(function (a) {
            notice(a.message || (a.ok ? "Destination set." : "Couldn't set the route."), answerAction(a, "EVE access"));
          })
          .catch(function () { notice("Couldn't reach the app."); })
          .then(function () { if (btn) btn.disabled = false; });
      });
    });
  });

  // ---- 10. Confirm buttons ----
  // Caught on the way down, so the first click never reaches the button's own handlers.
  document.addEventListener("click", function (e) {
    var btn = e.target.closest && e.target.closest("[data-confirm]");
    if (!btn || btn.dataset.armed === "1") return;
    e.preventDefault();
    e.stopImmediatePropagation();
    var old = Array.prototype.slice.call(btn.childNodes);
    btn.dataset.armed = "1";
    btn.textContent = btn.getAttribute("data-confirm");
    st(function () {
      if (btn.dataset.armed !== "1") return;
      delete btn.dataset.armed;
      btn.replaceChildren.apply(btn, old);
    }, 4000);
  }, true);

  // ---- 11. Ages ----
  function drawAges(root) {
    each(root || document, "[data-ago]", function (el) {
      var t = Date.parse(el.getAttribute("data-ago"));
      if (isNaN(t)) return;
      var m = Math.max(0, Math.round((Date.now() - t) / 60000));
      if (m < 1) el.textContent = "just now";
      else if (m < 60) el.textContent = m + "m ago";
      else el.textContent = Math.floor(m / 60) + "h " + (m % 60) + "m ago";
    });
  }
  binder(drawAges);
  si(function () { drawAges(document); }, 30000);

  // ---- 12. Launcher actions ----
  function runAction(btn, path, fields) {
    var markup = Array.prototype.slice.call(btn.childNodes);
    btn.disabled = true;
    btn.classList.add("busy");
    return post(path, fields)
      .then(function (a) { notice(a.message || (a.ok ? "Done" : "Failed"), answerAction(a, "Open")); })
      .catch(function () { notice("Couldn't reach the app."); })
      .then(function () {
        btn.replaceChildren.apply(btn, markup);
        btn.disabled = false;
        btn.classList.remove("busy");
      });
  }
  function wire(selector, handler) {
    document.querySelectorAll(selector).forEach(function (btn) {
      if (!once(btn, "action")) return;
      btn.addEventListener("click", function (e) {
        e.preventDefault();
        handler(btn);
      });
    });
  }
  wire("[data-launch]", function (btn) { runAction(btn, actionPath("launch", "/launch")); });
  wire("[data-play-all]", function (btn) { runAction(btn, actionPath("play-all", "/launch/all")); });
  wire("[data-play]", function (btn) { runAction(btn, actionPath("play-account", "/launch/account"), { account: btn.getAttribute("data-play") }); });
  wire("[data-fleet-invite]", function (btn) { runAction(btn, actionPath("fleet-invite", "/fleet/invite")); });
  binder(function (root) {
    each(root, "[data-focus]", function (btn) {
      if (!once(btn, "focus")) return;
      btn.addEventListener("click", function (e) {
        e.preventDefault();
        runAction(btn, actionPath("focus-client", "/previews/focus"), { name: btn.getAttribute("data-focus") });
      });
    });
  });

  // ---- 12a. The open pilot in the strip ----
  // With more pilots than the strip has room for it scrolls sideways: the one
  // whose page this is is brought into view, clear of the buttons at its end,
  // and again once the fonts are in (they change the names' widths). When she
  // is the last of her account's pilots, the account's own buttons after her
  // chip (Play, access) come into view with her, where the strip has room for
  // both.
  function openPilotInView() {
    var fleet = document.querySelector(".fleet");
    var on = fleet && fleet.querySelector(".pilot.on");
    if (!on) return;
    var end = fleet.querySelector(".fleet-end");
    var box = fleet.getBoundingClientRect(), r = on.getBoundingClientRect();
    var right = end ? end.getBoundingClientRect().left : box.right;
    var far = r.right;
    for (var k = on.nextElementSibling; k && !k.classList.contains("pilot"); k = k.nextElementSibling)
      if (k.getClientRects().length) far = Math.max(far, k.getBoundingClientRect().right);
    if (far - r.left > right - box.left) far = r.right;
    if (far > right) fleet.scrollLeft += Math.ceil(far - right) + 4;
    else if (r.left < box.left) fleet.scrollLeft -= Math.ceil(box.left - r.left);
  }
  openPilotInView();
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(openPilotInView);

  // ---- 13. Donate card ----
  var donateBtn = document.querySelector("[data-donate-toggle]");
  var donateCard = document.getElementById("donate-pop");
  if (donateBtn && donateCard) {
    var placeCard = function () {
      var r = donateBtn.getBoundingClientRect();
      donateCard.style.left = r.right + 10 + "px";
      var top = r.top - 8;
      top = Math.min(top, window.innerHeight - 8 - donateCard.offsetHeight);
      donateCard.style.top = Math.max(8, top) + "px";
    };
    var openCard = function () {
      donateCard.hidden = false;
      donateBtn.setAttribute("aria-expanded", "true");
      donateBtn.classList.add("on");
      placeCard();
    };
    var closeCard = function () {
      donateCard.hidden = true;
      donateBtn.setAttribute("aria-expanded", "false");
      donateBtn.classList.remove("on");
    };
    donateBtn.addEventListener("click", function (e) {
      e.stopPropagation();
      if (donateCard.hidden) openCard();
      else closeCard();
    });
    document.addEventListener("click", function (e) {
      if (!donateCard.hidden && !donateCard.contains(e.target)) closeCard();
    });
    document.addEventListener("keydown", function (e) {
      if (e.key === "Escape" && !donateCard.hidden) closeCard();
    });
    window.addEventListener("resize", function () { if (!donateCard.hidden) placeCard(); });
    if (location.hash === "#donate") openCard();
    var giveBtn = donateCard.querySelector("[data-donate]");
    if (giveBtn) {
      giveBtn.addEventListener("click", function () {
        giveBtn.disabled = true;
        post("/support/donate")
          .then(function (a) { notice(a.message || "Couldn't reach the game."); })
          .catch(function () { notice("Couldn't reach the app."); })
          .then(function () { giveBtn.disabled = false; });
      });
    }
  }

  // ---- 14. Open in game ----
  function priceText(p) {
    var n = Number(p);
    if (!isFinite(n)) return text(p);
    return n.toLocaleString("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  }
  binder(function (root) {
    each(root, "[data-open-type]", function (btn) {
      if (!once(btn, "open")) return;
      btn.addEventListener("click", function (e) {
        e.preventDefault();
        markRow(keyedRow(btn));
        var price = btn.getAttribute("data-price") || "";
        btn.disabled = true;
        btn.classList.add("busy");
        post(actionPath("open-market", "/orders/open"), {
          type_id: btn.getAttribute("data-open-type"),
          character: btn.getAttribute("data-open-char") || "",
          price: price
        })
          .then(function (a) {
            if (a.ok === false) {
              notice(a.message || "Couldn't open the market window.", answerAction(a, "EVE access"));
              return;
            }
            var said = a.message || "Opened.";
            if (!price) {
              notice(said);
              return;
            }
            var copied = a.copied === true ? Promise.resolve(true) : copyText(price);
            return copied.then(function (ok) {
              notice(ok ? said + " Price " + priceText(price) + " copied: paste it into the order with Ctrl+V." : said);
            });
          })
          .catch(function () { notice("Couldn't reach the app."); })
          .then(function () {
            btn.disabled = false;
            btn.classList.remove("busy");
          });
      });
    });
  });

  // ---- 15. Marks ----
  binder(function (root) {
    each(root, "[data-mark]", function (btn) {
      if (!once(btn, "mark")) return;
      btn.addEventListener("click", function (e) {
        e.preventDefault();
        var path = safePath(btn.getAttribute("data-mark"));
        var row = btn.closest("tr");
        btn.disabled = true;
        if (!path) {
          btn.disabled = false;
          notice("Couldn't save that.");
          return;
        }
        var fields = { type_id: btn.getAttribute("data-type") || "0", price: btn.getAttribute("data-price") || "0" };
        var pilot = btn.getAttribute("data-char");
        if (pilot === null && row) {
          var other = row.querySelector("[data-open-char]");
          if (other) pilot = other.getAttribute("data-open-char");
        }
        if (pilot !== null) fields.character = pilot;
        if (btn.hasAttribute("data-order")) fields.order_id = btn.getAttribute("data-order");
        post(path, fields)
          .then(function (a) {
            if (a.ok && row) {
              row.classList.add("dim");
              var next = row.nextElementSibling && row.nextElementSibling.hasAttribute("data-key") ? row.nextElementSibling : row.previousElementSibling;
              st(function () {
                row.remove();
                if (next && document.contains(next)) markRow(next);
              }, 300);
              notice(a.message || "Marked. It stays hidden until the market data catches up.");
            } else if (a.ok) {
              notice(a.message || "Marked. It stays hidden until the market data catches up.");
            } else {
              btn.disabled = false;
              notice(a.message || "Couldn't save that.");
            }
          })
          .catch(function () {
            btn.disabled = false;
            notice("Couldn't reach the app.");
          });
      });
    });
  });

  // ---- 16. Palette ----
  var palette = document.getElementById("palette");
  var paletteInput = document.getElementById("palette-q");
  var paletteList = document.getElementById("palette-list");
  var paletteSel = 0, paletteShown = [], library = { q: null, rows: [] }, libTimer = null, libAbort = null;
  function paletteOpen() {
    return palette && !palette.hidden;
  }
  function baseEntries() {
    var out = [];
    screens.forEach(function (s) {
      if (s && typeof s.tip === "string") out.push({ label: s.tip, kind: "Screen", href: safePath(s.href) });
    });
    document.querySelectorAll(".fleet a.pilot").forEach(function (a) {
      var name = a.querySelector(".who b");
      var label = (name ? name.textContent : a.textContent).replace(/★/g, "").trim();
      out.push({ label: label, kind: "Pilot", href: safePath(a.getAttribute("href")) });
    });
    out.push({
      label: "Invite all to fleet",
      kind: "Fleet",
      run: function () {
        var b = document.querySelector("[data-fleet-invite]");
        if (b) b.click();
      }
    });
    return out;
  }
  function paletteQuery() {
    return paletteInput ? paletteInput.value.trim().toLowerCase() : "";
  }
  function renderPalette() {
    if (!paletteList) return;
    var typed = paletteInput.value.trim();
    var q = typed.toLowerCase();
    var list = baseEntries().filter(function (en) { return en.label.toLowerCase().indexOf(q) >= 0; }).slice(0, 9);
    if (library.q === q) list = list.concat(library.rows);
    if (q) {
      list.push({ label: "Search items for \"" + typed + "\"", kind: "Items", href: "/search?q=" + encodeURIComponent(typed) });
      list.push({ label: "Market for \"" + typed + "\"", kind: "Market", href: "/market?q=" + encodeURIComponent(typed) });
    }
    paletteShown = list;
    if (paletteSel >= list.length) paletteSel = list.length - 1;
    if (paletteSel < 0) paletteSel = 0;
    var items = list.map(function (en, i) {
      var li = document.createElement("li");
      var label = document.createElement("span");
      label.textContent = en.label;
      var kind = document.createElement("small");
      kind.textContent = en.kind;
      li.appendChild(label);
      li.appendChild(kind);
      if (i === paletteSel) li.className = "on";
      li.addEventListener("mousedown", function (e) {
        e.preventDefault();
        paletteGo(en);
      });
      return li;
    });
    paletteList.replaceChildren.apply(paletteList, items);
    var on = paletteList.querySelector("li.on");
    if (on && on.scrollIntoView) on.scrollIntoView({ block: "nearest" });
  }
  function paletteShow() {
    if (!palette) return;
    palette.hidden = false;
    paletteInput.value = "";
    paletteSel = 0;
    renderPalette();
    paletteInput.focus();
  }
  function paletteHide() {
    if (palette) palette.hidden = true;
  }
  function paletteGo(en) {
    paletteHide();
    if (!en) return;
    if (en.run) en.run();
    else if (en.href) location.href = en.href;
  }
  function askLibrary() {
    if (libTimer !== null) clearTimeout(libTimer);
    libTimer = null;
    if (libAbort) libAbort.abort();
    libAbort = null;
    var q = paletteQuery();
    if (q.length < 2) return;
    libTimer = st(function () {
      libTimer = null;
      var ctrl = typeof AbortController === "function" ? new AbortController() : null;
      libAbort = ctrl;
      getJson("/library/find?q=" + encodeURIComponent(q), ctrl ? ctrl.signal : undefined)
        .then(function (rows) { return Array.isArray(rows) ? rows : []; }, function () { return []; })
        .then(function (rows) {
          if (paletteQuery() !== q) return;   // typed on since: a late answer changes nothing
          library = {
            q: q,
            rows: rows.filter(function (r) { return r && typeof r.label === "string" && safePath(r.href); }).map(function (r) {
              return { label: r.label, kind: text(r.kind), href: safePath(r.href) };
            })
          };
          if (paletteOpen()) renderPalette();
        });
    }, 120);
  }
  if (palette && paletteInput && paletteList) {
    palette.addEventListener("mousedown", function (e) {
      if (e.target === palette) paletteHide();
    });
    document.querySelectorAll("[data-palette]").forEach(function (b) {
      b.addEventListener("click", function (e) {
        e.preventDefault();
        paletteShow();
      });
    });
    paletteInput.addEventListener("input", function () {
      paletteSel = 0;
      renderPalette();
      askLibrary();
    });
    paletteInput.addEventListener("keydown", function (e) {
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        paletteSel = Math.max(0, Math.min(paletteShown.length - 1, paletteSel + (e.key === "ArrowDown" ? 1 : -1)));
        renderPalette();
      } else if (e.key === "Enter") {
        e.preventDefault();
        paletteGo(paletteShown[paletteSel]);
      } else if (e.key === "Escape") {
        e.preventDefault();
        paletteHide();
      }
    });
  }

  // ---- 17. Charts ----
  binder(function (root) {
    each(root, "[data-chart]", function (chart) {
      if (!once(chart, "chart")) return;
      var dataEl = chart.querySelector(".chart-data");
      var tip = chart.querySelector(".tooltip");
      var plot = chart.querySelector(".chart-plot");
      if (!dataEl || !tip || !plot) return;
      var points;
      try {
        points = JSON.parse(dataEl.textContent);
      } catch (e) {
        return;
      }
      if (!Array.isArray(points) || !points.length) return;
      var cross = chart.querySelector(".chart-cross");
      var dot = chart.querySelector(".chart-dot");
      var shown = -1, everShown = false;
      function show(i) {
        var p = points[i];
        if (!p) return;
        shown = i;
        everShown = true;
        var x = Number(p.x) || 0, y = Number(p.y) || 0;
        if (cross) {
          cross.style.left = x + "%";
          cross.hidden = false;
        }
        if (dot) {
          dot.style.left = x + "%";
          dot.style.top = y + "%";
          dot.hidden = false;
        }
        var b = document.createElement("b");
        b.textContent = text(p.label);
        var s = document.createElement("span");
        s.className = "muted";
        s.textContent = text(p.date);
        tip.replaceChildren(b, s);
        tip.hidden = false;
        var cr = chart.getBoundingClientRect(), pr = plot.getBoundingClientRect();
        var left = pr.left - cr.left + (x / 100) * pr.width;
        var half = tip.offsetWidth / 2;
        left = Math.max(half, Math.min(cr.width - half, left));
        tip.style.left = left + "px";
        tip.style.top = pr.top - cr.top + (y / 100) * pr.height + "px";
      }
      function hide() {
        shown = -1;
        tip.hidden = true;
        if (cross) cross.hidden = true;
        if (dot) dot.hidden = true;
      }
      hide();
      chart.addEventListener("mousemove", function (e) {
        var pr = plot.getBoundingClientRect();
        if (!pr.width) return;
        var px = ((e.clientX - pr.left) / pr.width) * 100;
        var best = 0, bestD = Infinity;
        points.forEach(function (p, i) {
          var d = Math.abs((Number(p.x) || 0) - px);
          if (d < bestD) {
            best = i;
            bestD = d;
          }
        });
        show(best);
      });
      chart.addEventListener("mouseleave", function (e) {
        if (e.relatedTarget && chart.contains(e.relatedTarget)) return;
        if (chart.contains(document.activeElement)) return;
        hide();
      });
      chart.addEventListener("focus", function () {
        if (!everShown) show(points.length - 1);
      });
      chart.addEventListener("blur", hide);
      chart.addEventListener("keydown", function (e) {
        var i = null;
        if (e.key === "Home") i = 0;
        else if (e.key === "End") i = points.length - 1;
        else if (e.key === "ArrowRight") i = shown < 0 ? 0 : Math.min(points.length - 1, shown + 1);
        else if (e.key === "ArrowLeft") i = shown < 0 ? 0 : Math.max(0, shown - 1);
        if (i === null) return;
        e.preventDefault();
        show(i);
      });
    });
  });

  // ---- 18. Keyboard ----
  function typingIn(el) {
    return !!(el && el.closest && el.closest("input, select, textarea"));
  }
  document.addEventListener("keydown", function (e) {
    var target = e.target;
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === "k" || e.key === "K")) {
      if (typingIn(target) && target !== paletteInput) return;
      e.preventDefault();
      if (paletteOpen()) paletteHide();
      else paletteShow();
      return;
    }
    if (typingIn(target) || (target.closest && target.closest("[data-chart]"))) return;
    if (e.ctrlKey || e.metaKey || e.altKey || paletteOpen()) return;
    var rows = Array.prototype.slice.call(document.querySelectorAll("tr[data-key]"));
    if (!rows.length) return;
    var current = document.querySelector("tr[data-key].current");
    var at = current ? rows.indexOf(current) : -1;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      var next;
      if (at < 0) next = rows[0];
      else next = rows[at + (e.key === "ArrowDown" ? 1 : -1)];
      if (!next) return;
      markRow(next);
      if (next.scrollIntoView) next.scrollIntoView({ block: "nearest" });
    } else if (e.key === "Enter" && current) {
      var open = current.querySelector("[data-open-type]");
      if (open) {
        e.preventDefault();
        open.click();
      }
    } else if ((e.key === "c" || e.key === "C") && current && current.hasAttribute("data-copyv")) {
      e.preventDefault();
      copyText(current.getAttribute("data-copyv")).then(function (ok) {
        notice(ok ? "Copied. Paste it with Ctrl+V." : "Copy failed");
      });
    }
  });

  // ---- 19. Status poll ----
  var statusNote = document.querySelector(".status-note");
  if (statusNote) {
    var lastNote = statusNote.textContent;
    si(function () {
      getJson("/ui/status").then(function (s) {
        if (!s || typeof s !== "object") return;
        var link = document.querySelector(".status-update");
        if (link) {
          link.textContent = text(s.update);
          link.hidden = !s.update;
        }
        var note = text(s.note);
        if (note !== lastNote) {
          lastNote = note;
          statusNote.textContent = note;
          statusNote.classList.toggle("info", note !== "");
        }
      }, function () {});
    }, 5000);
  }

  // ---- 20. Local watch alarm ----
  var alarmBar = null, quietPill = null, lastAlarmId = null, shownAlarm = null;
  function button(label, onClick) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "btn sm";
    b.textContent = label;
    b.addEventListener("click", onClick);
    return b;
  }
  function watchPost(path, fields) {
    post(path, fields).then(function (a) { if (a.message) notice(a.message); }, function () {});
  }
  function makeBar() {
    alarmBar = document.createElement("div");
    alarmBar.className = "lw-bar";
    alarmBar.setAttribute("role", "alert");
    alarmBar.hidden = true;
    var title = document.createElement("b");
    title.className = "lw-title";
    var body = document.createElement("span");
    body.className = "lw-text";
    var report = document.createElement("code");
    report.className = "lw-report";
    var acts = document.createElement("span");
    acts.className = "lw-acts";
    acts.appendChild(button("Got it", function () {
      watchPost("/localwatch/ack", { id: shownAlarm ? text(shownAlarm.id) : "" });
      alarmBar.hidden = true;
    }));
    acts.appendChild(button("Copy + show client", function () { watchPost("/localwatch/copy"); }));
    acts.appendChild(button("Quiet 10 min", function () {
      watchPost("/localwatch/quiet");
      alarmBar.hidden = true;
    }));
    alarmBar.append(title, body, report, acts);
    document.body.appendChild(alarmBar);
  }
  function makePill() {
    quietPill = document.createElement("div");
    quietPill.className = "lw-quiet";
    quietPill.hidden = true;
    var t = document.createElement("span");
    t.className = "lw-quiet-text";
    quietPill.append(t, button("Resume", function () {
      watchPost("/localwatch/unquiet");
      quietPill.hidden = true;
    }));
    document.body.appendChild(quietPill);
  }
  function drawWatch(state) {
    var alarm = state && state.alarm && typeof state.alarm === "object" ? state.alarm : null;
    if (!alarm) {
      if (alarmBar) alarmBar.hidden = true;
    } else if (alarm.id !== lastAlarmId) {
      if (!alarmBar) makeBar();
      lastAlarmId = alarm.id;
      shownAlarm = alarm;
      alarmBar.querySelector(".lw-title").textContent = text(alarm.title);
      alarmBar.querySelector(".lw-text").textContent = text(alarm.text);
      alarmBar.querySelector(".lw-report").textContent = text(alarm.report);
      alarmBar.hidden = false;
    }
    var quiet = state && typeof state.quiet_min === "number" ? state.quiet_min : 0;
    if (alarm && (!alarmBar || !alarmBar.hidden)) {
      if (quietPill) quietPill.hidden = true;
    } else if (quiet > 0) {
      if (!quietPill) makePill();
      quietPill.querySelector(".lw-quiet-text").textContent = "Local watch quiet · " + quiet + " min";
      quietPill.hidden = false;
    } else if (quietPill) {
      quietPill.hidden = true;
    }
  }
  function pollWatch() {
    getJson("/localwatch/state").then(drawWatch, function () {});
  }
  pollWatch();
  si(pollWatch, 1000);

  // ---- 21. Soft reload ----
  var reloading = false;
  // Where an element sits under root, as child indexes; null when it isn't there.
  function pathIn(root, el) {
    var path = [];
    while (el && el !== root) {
      var up = el.parentElement;
      if (!up) return null;
      path.unshift(Array.prototype.indexOf.call(up.children, el));
      el = up;
    }
    return el === root ? path : null;
  }
  function atPath(root, path) {
    var el = root;
    for (var i = 0; el && i < path.length; i++) el = el.children[path[i]];
    return el || null;
  }
  // The redrawn page takes over the focus where the same control stands again,
  // so a key pressed after the redraw reaches it.
  function carryFocus(content, path, was) {
    if (!path) return;
    var now = atPath(content, path);
    if (!now || now.tagName !== was.tagName || now.getAttribute("href") !== was.getAttribute("href") ||
        now.getAttribute("name") !== was.getAttribute("name")) return;
    try {
      now.focus({ preventScroll: true });
    } catch (e) {}
  }
  function softReload() {
    if (reloading) return;
    reloading = true;
    var content = contentEl();
    fetch(location.href, { credentials: "same-origin" })
      .then(function (res) {
        if (!res.ok || res.redirected || !content) throw new Error("no swap");
        return res.text();
      })
      .then(function (html) {
        var doc = new DOMParser().parseFromString(html, "text/html");
        var fresh = doc.querySelector("main.content");
        if (!fresh) throw new Error("no content");
        var top = content.scrollTop, left = content.scrollLeft;
        var places = boxPlaces(content);
        if (timers.ids) {
          timers.ids.forEach(function (id) {
            clearTimeout(id);
            clearInterval(id);
          });
          timers.ids.clear();
        }
        content.className = fresh.className;
        var focused = document.activeElement;
        var focusPath = focused && focused !== content ? pathIn(content, focused) : null;
        var nodes = Array.prototype.map.call(fresh.childNodes, function (n) { return document.importNode(n, true); });
        content.replaceChildren.apply(content, nodes);
        // Parsed scripts never run: put in fresh copies, in document order.
        content.querySelectorAll("script").forEach(function (old) {
          var s = document.createElement("script");
          Array.prototype.forEach.call(old.attributes, function (a) { s.setAttribute(a.name, a.value); });
          s.text = old.text;
          old.replaceWith(s);
        });
        binders.forEach(function (b) {
          try {
            b(content);
          } catch (e) {
            if (window.console) console.error(e);
          }
        });
        carryFocus(content, focusPath, focused);
        content.scrollTop = top;
        content.scrollLeft = left;
        placeBoxes(content, places);
        showCurrent(content, places);
        if (doc.title) document.title = doc.title;
      })
      .catch(function () {
        try {
          sessionStorage.setItem(scrollKey, String(content ? content.scrollTop : 0));
        } catch (e) {}
        location.reload();
      })
      .then(function () { reloading = false; });
  }

  // ---- 22. Boxes that keep their place ----
  // A list or column that scrolls on its own inside the content keeps where the
  // player left it when the same screen comes again: after a soft reload, and
  // after a full load of the same screen (an action's answer that comes back to
  // it, a reload). The content area keeps its own rules above. A list drawn by
  // its page's script once its data is in gets its place once it is tall
  // enough, unless the player scrolls or types first. A box with no place to
  // keep shows its current item (the chosen folder, the open mail's row).
  // The box a press came from (an item opened from a list, a folder or group
  // picked, ticked rows sent with a bar's button, a form beside the list about
  // some of its rows, like a reader's buttons about the open mail) puts the
  // pressed item back where it stood in the window on the page the press
  // loads, whatever its address, when its box there holds the same item: it
  // stays under the pointer, and the rows around it where they stood. Other
  // boxes of a new address start at their top.
  var placeKey = "vantrel.places";
  // The screen an address shows: its path and query, without the session token,
  // the note an action's answer adds, or the ask for a fresh render.
  function screenOf(href) {
    var u = new URL(href, location.href);
    ["k", "note", "bad", "refresh"].forEach(function (n) { u.searchParams.delete(n); });
    u.searchParams.sort();
    return u.pathname + "?" + u.searchParams.toString();
  }
  // Where a box stands under root, so that a fresh copy of the page finds it
  // again: from the nearest element with an id, each step the element's tag and
  // first class and its place among its parent's children of that kind (a note
  // or a progress line put above the page moves no box). Null when it isn't
  // under root.
  function boxKind(el) {
    return el.tagName.toLowerCase() + (el.classList.length ? "." + el.classList[0] : "");
  }
  function boxPath(root, el) {
    var steps = [];
    for (; el && el !== root; el = el.parentElement) {
      if (el.id) {
        steps.unshift("#" + el.id);
        return root.contains(el) ? steps.join(" ") : null;
      }
      var kind = boxKind(el), n = 0;
      for (var s = el.previousElementSibling; s; s = s.previousElementSibling) if (boxKind(s) === kind) n++;
      steps.unshift(kind + ":" + n);
    }
    return el === root ? steps.join(" ") : null;
  }
  function boxAt(root, path) {
    var el = root;
    path.split(" ").forEach(function (step) {
      if (!el) return;
      if (step.charAt(0) === "#") {
        var found = document.getElementById(step.slice(1));
        el = found && root.contains(found) ? found : null;
        return;
      }
      var colon = step.lastIndexOf(":"), kind = step.slice(0, colon), n = Number(step.slice(colon + 1));
      var kid = el.firstElementChild;
      for (; kid; kid = kid.nextElementSibling) if (boxKind(kid) === kind && n-- === 0) break;
      el = kid;
    });
    return el === root ? null : el;
  }
  // The offsets of every box under root that scrolls on its own (at its top
  // too: that is a place the player may have left it at), each with 1 when it
  // was last scrolled away from its current item, and the places of boxes
  // still waiting to be put back.
  var placing = null, unplaced = {}, scrolledAway = new WeakMap();
  document.addEventListener("scroll", function (e) {
    var box = e.target, away = false;
    if (!(box instanceof Element)) return;
    eachCurrent(box, function (el, around) { if (around === box && outOfView(rowOf(box, el), box)) away = true; });
    scrolledAway.set(box, away);
  }, true);
  function boxPlaces(root) {
    var out = {};
    if (!root) return out;
    root.querySelectorAll("*").forEach(function (el) {
      if (!el.scrollTop && !el.scrollLeft && el.scrollHeight <= el.clientHeight && el.scrollWidth <= el.clientWidth) return;
      var s = getComputedStyle(el);
      if (!/auto|scroll/.test(s.overflowY + " " + s.overflowX)) return;
      var path = boxPath(root, el);
      if (path) out[path] = [el.scrollTop, el.scrollLeft, scrolledAway.get(el) ? 1 : 0];
    });
    Object.keys(unplaced).forEach(function (path) { out[path] = unplaced[path]; });
    return out;
  }
  // Puts each box at its place as far as it reaches now, and again as the
  // content changes until every box is there or the player acts. A pressed
  // item, once it is in its box, places that box instead; till then the box's
  // place on the same screen, if it has one, stands.
  function stopPlacing() {
    if (placing) placing.disconnect();
    placing = null;
    unplaced = {};
  }
  function placeBoxes(root, places, pressed) {
    stopPlacing();
    var waiting = Object.keys(places);
    function put() {
      unplaced = {};
      if (pressed && putPressed(root, pressed)) {
        waiting = waiting.filter(function (path) { return path !== pressed.box; });
        pressed = null;
      }
      waiting = waiting.filter(function (path) {
        var el = boxAt(root, path), want = places[path] || [];
        var down = Number(want[0]) || 0, side = Number(want[1]) || 0;
        if (el) {
          el.scrollTop = down;
          el.scrollLeft = side;
          if (Math.abs(el.scrollTop - down) <= 1 && Math.abs(el.scrollLeft - side) <= 1) return false;
        }
        unplaced[path] = [down, side, want[2] ? 1 : 0];
        return true;
      });
      if (!waiting.length && !pressed) stopPlacing();
    }
    put();
    if ((!waiting.length && !pressed) || typeof MutationObserver !== "function") return;
    placing = new MutationObserver(put);
    placing.observe(root, { childList: true, subtree: true });
  }
  var acted = false;
  ["wheel", "touchstart", "keydown", "mousedown"].forEach(function (type) {
    document.addEventListener(type, function () {
      acted = true;
      stopPlacing();
    }, { capture: true, passive: true });
  });
  // The box around el that scrolls it upright on its own; none when only the
  // content area or the window does.
  function ownScroller(el) {
    for (var p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      if (p.matches("main.content")) return null;
      if (p.scrollHeight > p.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(p).overflowY)) return p;
    }
    return null;
  }
  // The current items under root in boxes that scroll on their own, each with its box.
  var CURRENT = "a.on, [aria-current]:not([aria-current=false]), tr.sel, tr.current";
  function eachCurrent(root, fn) {
    each(root, CURRENT, function (el) {
      if (!el.getClientRects().length) return;
      var box = ownScroller(el);
      if (box) fn(el, box);
    });
  }
  // The window's rows a box shows its content in, inside its border.
  function viewOf(box) {
    var top = box.getBoundingClientRect().top + box.clientTop;
    return { top: top, bottom: top + box.clientHeight };
  }
  // The rows of a box's view el shows whole in: below what the box keeps stuck
  // at its top over el once it scrolls (a table's heading, a bar), each kept
  // as far down as its own `top` says. What a box keeps stuck is read once
  // and kept till the page changes or the window does, so scrolling a long
  // list doesn't read every element of it again.
  var stuckKept = new WeakMap();
  function forgetStuck() { stuckKept = new WeakMap(); }
  if (typeof MutationObserver === "function")
    new MutationObserver(forgetStuck).observe(document.documentElement,
      { childList: true, subtree: true, attributes: true, attributeFilter: ["class", "style", "hidden"] });
  window.addEventListener("resize", forgetStuck);
  function stuckIn(box) {
    var list = stuckKept.get(box);
    if (list) return list;
    list = [];
    box.querySelectorAll("*").forEach(function (s) {
      var css = getComputedStyle(s);
      if (css.position === "sticky" && css.top !== "auto" && s.getClientRects().length)
        list.push({ el: s, over: s.closest("table") || s.parentElement, top: parseFloat(css.top) || 0 });
    });
    stuckKept.set(box, list);
    return list;
  }
  function freeView(box, el) {
    var view = viewOf(box), below = view.top;
    stuckIn(box).forEach(function (s) {
      if (s.el.contains(el) || !s.over || !s.over.contains(el) ||
          !(s.el.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING)) return;
      below = Math.max(below, view.top + s.top + s.el.getBoundingClientRect().height);
    });
    return { top: Math.min(below, view.bottom), bottom: view.bottom };
  }
  function outOfView(el, box) {
    var r = el.getBoundingClientRect(), view = freeView(box, el);
    return r.top < view.top - 1 || r.bottom > view.bottom + 1;
  }
  // The row of a list el stands in (a table's row, a list's item), what shows
  // and goes as one; el itself when it stands in none inside the box.
  function rowOf(box, el) {
    var row = el.closest("tr, li");
    return row && row !== box && box.contains(row) && !row.querySelector("tr, li") ? row : el;
  }
  // How far the box must scroll for el's row to show whole in its view, or
  // as much of it from its top as the view holds, moving it as little as it can.
  function scrollToShow(box, row) {
    var r = row.getBoundingClientRect(), view = freeView(box, row);
    if (r.top < view.top) return r.top - view.top;
    return Math.max(0, Math.min(r.bottom - view.bottom, r.top - view.top));
  }
  // Each current item under root in view in the box that scrolls it, moving
  // only that box, as little as needed, its row whole below what the box keeps
  // stuck at its top; a box the player had scrolled away from its current
  // item stays at its place (one it went out of sight in as the window changed
  // does not).
  function showCurrent(root, places) {
    var content = contentEl();
    eachCurrent(root, function (el, box) {
      var kept = content && places[boxPath(content, box)], row = rowOf(box, el);
      if (pressedBoxes.has(box) || (kept && kept[2]) || !outOfView(row, box)) return;
      box.scrollTop += scrollToShow(box, row);
    });
  }
  // What names an item of a box again on the next page: a link by the screen
  // it opens with its words, or its place among the box's links to that
  // screen (a row's sender and subject both open its mail); a tick box by its
  // name and value; anything else (a button) by its place in the box with its
  // words, or by its words alone when no other element of its kind in the box
  // has them.
  function wordsOf(el) {
    return (el.textContent || "").toLowerCase().replace(/[^\p{L}\p{N}]+/gu, "").slice(0, 120);
  }
  function linksTo(box, screen) {
    return Array.prototype.filter.call(box.querySelectorAll("a[href]"), function (a) { return screenOf(a.href) === screen; });
  }
  function itemName(box, el) {
    var name = { tag: el.tagName.toLowerCase(), words: wordsOf(el), path: pathIn(box, el) };
    if (el.tagName === "A" && el.hasAttribute("href")) {
      name.href = screenOf(el.href);
      name.nth = linksTo(box, name.href).indexOf(el);
    } else if (el.tagName === "INPUT" && /^(checkbox|radio)$/.test(el.type) && el.name) name.field = [el.name, el.value];
    return name;
  }
  function findItem(box, name) {
    var found = null;
    if (typeof name.href === "string") {
      // Its words may change (a folder's count); its place among the links
      // to its screen tells it then.
      var links = linksTo(box, name.href), at = links[Number(name.nth) || 0];
      found = (at && wordsOf(at) === name.words ? at : null) ||
        links.filter(function (a) { return wordsOf(a) === name.words; })[0] || at || links[0] || null;
    } else if (Array.isArray(name.field))
      found = Array.prototype.find.call(box.querySelectorAll("input"), function (c) {
        return c.name === name.field[0] && c.value === name.field[1];
      });
    if (found || name.href || name.field) return found;
    if (typeof name.tag !== "string" || typeof name.words !== "string" || !name.words) return null;
    var path = Array.isArray(name.path) ? atPath(box, name.path) : null;
    if (path && path.tagName.toLowerCase() === name.tag && wordsOf(path) === name.words) return path;
    var alike = Array.prototype.filter.call(box.getElementsByTagName(name.tag), function (e) { return wordsOf(e) === name.words; });
    return alike.length === 1 ? alike[0] : null;
  }
  // A press on a box, kept for the page it loads: the box, then the items to
  // put back, each with where it stood in the window, the first found going
  // back. First the one pressed: a link or button under the pointer by its
  // own top (self), a row acted on by its row's top, kept whole in the view;
  // then its neighbours' rows nearest first, those above before those below,
  // each exactly where it stood, for when the press takes its row away or
  // changes it (a deleted mail: the rows above stay and those below close the
  // gap; a category whose link now closes it). With nothing pressed in view,
  // the rows in view nearest the view's middle, each where it stood: the
  // place the player is looking at. And the screen a link opens (null for a
  // form, whose answer may come from any address).
  var PRESSABLE = "a[href], input[name][type=checkbox], input[name][type=radio]";
  function pressOf(box, el, to, self) {
    var content = contentEl(), path = content && box && boxPath(content, box);
    if (!path) return null;
    var rows = [], seen = new Set();
    Array.prototype.forEach.call(box.querySelectorAll(PRESSABLE), function (e) {
      var row = rowOf(box, e);
      if (seen.has(row) || !row.getClientRects().length) return;
      seen.add(row);
      rows.push({ el: e, row: row, y: row.getBoundingClientRect().top });
    });
    var items = [];
    if (el) {
      var own = rowOf(box, el), at = own.getBoundingClientRect().top, above = [], below = [];
      items.push({ name: itemName(box, el), y: (self ? el : own).getBoundingClientRect().top, self: self ? 1 : 0 });
      rows.forEach(function (r) {
        if (r.row !== own) (r.y < at ? above : below).push(r);
      });
      above.reverse();
      items = items.concat(above.slice(0, 4).concat(below.slice(0, 4)).map(function (r) {
        return { name: itemName(box, r.el), y: r.y, near: 1 };
      }));
    } else {
      var view = viewOf(box), middle = (view.top + view.bottom) / 2;
      items = rows.filter(function (r) {
        var q = r.row.getBoundingClientRect(), free = freeView(box, r.row);
        return q.bottom > free.top + 1 && q.top < free.bottom - 1;
      }).map(function (r) {
        var q = r.row.getBoundingClientRect();
        return { name: itemName(box, r.el), y: r.y, near: 1, off: Math.abs((q.top + q.bottom) / 2 - middle) };
      });
      items.sort(function (a, b) { return a.off - b.off; });
      items = items.slice(0, 8).map(function (i) { return { name: i.name, y: i.y, near: 1 }; });
    }
    return items.length ? { box: path, to: to, items: items } : null;
  }
  // Puts the first pressed item found in its box where it stood in the
  // window: the one pressed kept whole inside the box's view, below what the
  // box keeps stuck at its top (a note above the page may have moved the
  // box), a neighbour's row exactly; true once done, false while no item is
  // there yet.
  var pressedBoxes = new WeakSet();
  function putPressed(root, press) {
    var box = boxAt(root, press.box);
    if (!box) return false;
    for (var i = 0; i < press.items.length; i++) {
      var item = press.items[i], el = item && item.name && typeof item.name === "object" ? findItem(box, item.name) : null;
      if (!el || !el.getClientRects().length) continue;
      var row = rowOf(box, el), pin = item.self ? el : row, y = Number(item.y);
      var by = pin.getBoundingClientRect().top - (isFinite(y) ? y : viewOf(box).top);
      if (!item.near) {
        // Scrolled by `by`, it would stand `by` higher: keep it whole in view
        // (a link under the pointer itself, a row acted on the whole row).
        var r = pin.getBoundingClientRect(), view = freeView(box, pin);
        by = Math.min(Math.max(by, r.bottom - view.bottom), r.top - view.top);
      }
      var want = pin.getBoundingClientRect().top - by;
      box.scrollTop += by;
      pressedBoxes.add(box);
      return Math.abs(pin.getBoundingClientRect().top - want) <= 1 || box.scrollTop <= 0 ||
        box.scrollTop >= box.scrollHeight - box.clientHeight - 1;
    }
    return false;
  }
  // The player's last press that may load a page: a link in a box, a form
  // sent by a button in a box, or else the rows of a box a form acts on: its
  // ticked tick boxes and those its hidden fields name (a reader's form about
  // the open mail of a list beside it), the first of them in view, else the
  // rows in view of their box. Anything else she does forgets it, and so
  // does a handler that keeps the page.
  var press = null;
  document.addEventListener("click", function (e) {
    var link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    press = null;
    if (!link || link.hasAttribute("download") || (link.target && link.target !== "_self")) return;
    var to = new URL(link.href, location.href);
    if (to.origin !== location.origin || (to.pathname + to.search === location.pathname + location.search && to.hash)) return;
    press = pressOf(ownScroller(link), link, screenOf(link.href), true);
  }, true);
  function rowsActedOn(form) {
    var content = contentEl(), rows = [];
    Array.prototype.forEach.call(form.elements, function (f) {
      if (f.tagName !== "INPUT" || !f.name) return;
      if (/^(checkbox|radio)$/.test(f.type) && f.checked && ownScroller(f)) rows.push(f);
      else if (f.type === "hidden" && content)
        content.querySelectorAll("input[type=checkbox], input[type=radio]").forEach(function (c) {
          if (c.form !== form && c.name === f.name && c.value === f.value && ownScroller(c)) rows.push(c);
        });
    });
    return rows;
  }
  document.addEventListener("submit", function (e) {
    var form = e.target, by = e.submitter;
    press = null;
    if (!(form instanceof HTMLFormElement)) return;
    var rows = rowsActedOn(form), byBox = by && ownScroller(by);
    if (byBox && rows.every(function (c) { return ownScroller(c) === byBox; })) {
      press = pressOf(byBox, by, null, true);
      return;
    }
    if (!rows.length) return;
    var box = ownScroller(rows[0]);
    var shown = rows.filter(function (c) { return ownScroller(c) === box && !outOfView(c, box); })[0];
    press = pressOf(box, shown || null, null, false);
  }, true);
  ["click", "submit"].forEach(function (type) {
    window.addEventListener(type, function (e) { if (e.defaultPrevented) press = null; });
  });
  ["wheel", "touchstart", "keydown"].forEach(function (type) {
    document.addEventListener(type, function () { press = null; }, { capture: true, passive: true });
  });
  document.addEventListener("mousedown", function (e) {
    if (!(e.target instanceof Element) || !e.target.closest("a[href], button, input, label")) press = null;
  }, { capture: true, passive: true });

  // Kept as the page goes (a link, a form's answer, a reload), for the next load
  // only; the page hides after its unload is asked for, once.
  var placesKept = false;
  function keepPlaces(ev) {
    if (placesKept && ev.type === "pagehide") return;
    placesKept = true;
    var kept = { at: screenOf(location.href), boxes: boxPlaces(contentEl()) };
    if (press) kept.press = press;
    try {
      if (Object.keys(kept.boxes).length || press) sessionStorage.setItem(placeKey, JSON.stringify(kept));
      else sessionStorage.removeItem(placeKey);
    } catch (e) {}
  }
  window.addEventListener("beforeunload", keepPlaces);
  window.addEventListener("pagehide", keepPlaces);
  window.addEventListener("pageshow", function (e) {
    placesKept = false;
    if (e.persisted) press = null;
  });
  var placesFound = {}, pressFound = null;
  try {
    var keptPlaces = JSON.parse(sessionStorage.getItem(placeKey) || "null");
    sessionStorage.removeItem(placeKey);
    if (keptPlaces && keptPlaces.at === screenOf(location.href) && keptPlaces.boxes && typeof keptPlaces.boxes === "object")
      placesFound = keptPlaces.boxes;
    var p = keptPlaces && keptPlaces.press;
    if (p && typeof p === "object" && typeof p.box === "string" && Array.isArray(p.items) &&
        (p.to === null || p.to === screenOf(location.href)))
      pressFound = p;
  } catch (e) {}

  window.copyText = copyText;
  window.notice = notice;
  window.softReload = softReload;

  binders.forEach(function (b) {
    try {
      b(document);
    } catch (e) {
      if (window.console) console.error(e);
    }
  });
  placeBoxes(contentEl() || document.body, placesFound, pressFound);
  showCurrent(document, placesFound);
  // Letters drawn in the page's own font may move a pressed or current item again.
  if (document.fonts && document.fonts.ready)
    document.fonts.ready.then(function () {
      if (acted) return;
      if (pressFound && contentEl()) putPressed(contentEl(), pressFound);
      showCurrent(document, placesFound);
    });
})();
