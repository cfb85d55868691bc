// window.external of the home and applications pages. Calls go to the program over the web
// channel; calls made before the channel is up wait in order and are delivered once it is.
(function () {
  'use strict';
  var target = null;
  var waiting = [];

  function deliver(name, args) { target[name].apply(target, args); }
  function call(name, args) {
    if (target) deliver(name, args); else waiting.push([name, args]);
  }
  // Arguments arrive as strings, as they would through an automation call; a missing or null
  // value reads as empty text.
  function text(value) { return value === undefined || value === null ? '' : String(value); }
  function texts(values, count) {
    var out = [];
    for (var i = 0; i < count; ++i) out.push(text(values[i]));
    return out;
  }

  var external = {
    Play: function () {
      if (arguments.length < 1) return;  // refused: nothing to play
      call('Play', texts(arguments, 1));
    },
    man_apps: function () {
      if (arguments.length < 7) return;  // refused: the layout needs all seven texts
      call('man_apps', texts(arguments, 7));
    }
  };
  try {
    Object.defineProperty(window, 'external', {value: external, configurable: true});
  } catch (e) {
    window.external = external;
  }

  function connect() {
    if (!(window.qt && window.qt.webChannelTransport)) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      target = channel.objects.vdplay;
      var pending = waiting;
      waiting = [];
      for (var i = 0; i < pending.length; ++i) deliver(pending[i][0], pending[i][1]);
    });
  }
  connect();
})();
