"""The pages of the demo network: the product's home and applications pages, the video portal's
category pages and its play pages. All texts are generated; nothing is fetched from outside."""

import html
import urllib.parse

STYLE = """<style>
body { font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; margin: 0;
       background: #1c1f26; color: #e8e8e8; }
header { background: #2a6ebb; color: white; padding: 14px 24px; font-size: 22px; }
main { padding: 16px 24px; }
.grid { display: flex; flex-wrap: wrap; gap: 14px; }
.card { background: #2b2f3a; border-radius: 6px; padding: 12px; width: 200px; }
.card h3 { margin: 4px 0 8px; font-size: 15px; }
.poster { height: 96px; border-radius: 4px; margin-bottom: 8px; }
button { background: #2a6ebb; color: white; border: 0; border-radius: 4px; padding: 6px 12px;
         cursor: pointer; }
a { color: #8cc4ff; }
nav a { margin-right: 16px; }
</style>"""

SAMPLE_MOVIES = [
    ("星际远航", "ed2k://|file|%E6%98%9F%E9%99%85%E8%BF%9C%E8%88%AA.1080P.mkv|1468006400|"
              "5A0C6E0F1D2B3C4D5E6F708192A3B4C5|/"),
    ("江湖夜雨", "ed2k://|file|江湖夜雨.国语中字.rmvb|734003200|"
              "0F1E2D3C4B5A69788796A5B4C3D2E1F0|/"),
    ("海上日出", "magnet:?xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a&dn=sunrise"),
    ("城市之光", "ed2k://|file|City.Lights.1931.avi|699400192|"
              "A1B2C3D4E5F60718293A4B5C6D7E8F90|/"),
]

SAMPLE_CHANNELS = [
    ("CCTV-1 综合", "央视综合", "http://live.example.invalid/cctv1.m3u8"),
    ("湖南卫视", "芒果台", "http://live.example.invalid/hunan.m3u8"),
    ("凤凰中文", "凤凰", "http://live.example.invalid/phoenix.m3u8"),
]

CATEGORIES = {
    "/": ("视频", ["热播推荐", "今日头条", "搞笑", "音乐", "纪录片", "体育"]),
    "/dsj/": ("电视剧", ["琅琊往事", "长安十二时辰", "山海情深", "繁花似锦", "大江大河", "人世间"]),
    "/dy/": ("电影", ["流浪星球", "我不是药神", "你好，李焕英", "悬崖之上", "长津湖", "满江红"]),
    "/zy/": ("综艺", ["奔跑吧", "向往的生活", "乘风破浪", "中国好声音", "脱口秀大会", "极限挑战"]),
}


def _poster(seed):
    hue = (sum(ord(c) for c in seed) * 37) % 360
    return ('<div class="poster" style="background: linear-gradient(135deg, hsl(%d,60%%,45%%), '
            'hsl(%d,60%%,25%%))"></div>' % (hue, (hue + 60) % 360))


def _js(text):
    """A JavaScript string literal (single quotes) that is safe inside an HTML attribute."""
    escaped = text.replace("\\", "\\\\").replace("'", "\\'")
    return "'" + html.escape(escaped, quote=True) + "'"


def _document(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title>%s</head>\n"
            "<body>%s</body></html>\n" % (html.escape(title), STYLE, body)).encode("utf-8")


def home_page():
    cards = []
    for title, link in SAMPLE_MOVIES:
        cards.append('<div class="card">%s<h3>%s</h3><button onclick="window.external.Play(%s)">'
                     '立即播放</button></div>' % (_poster(title), html.escape(title), _js(link)))
    body = ('<header>Lumio影音 · 云点播</header><main><h2>今日推荐</h2>'
            '<div class="grid">%s</div>'
            '<p>点击“立即播放”，影片交给播放器播放。</p></main>'
            # Tells the site when the page has loaded (the start-up benchmark waits for it).
            '<script>addEventListener("load", function () {'
            ' new Image().src = "/__loaded?" + Date.now(); });</script>' % "".join(cards))
    return _document("Lumio影音 云点播", body)


def apps_page():
    cards = []
    for title, alt, url in SAMPLE_CHANNELS:
        args = ", ".join(_js(a) for a in (title, alt, url, "0", "0", "980", "600"))
        cards.append('<div class="card">%s<h3>%s</h3><button onclick="window.external.man_apps(%s)">'
                     '观看直播</button></div>' % (_poster(title), html.escape(title), args))
    body = ('<header>Lumio影音 · 看电视</header><main><h2>电视直播</h2>'
            '<div class="grid">%s</div></main>' % "".join(cards))
    return _document("Lumio影音 看电视", body)


def video_id(category, index):
    return "XM%s%02d" % ("".join("%02X" % (ord(c) % 256) for c in category)[:8], index)


def portal_page(path, playpage_host):
    """A category page, or None for an unknown path."""
    if path not in CATEGORIES:
        return None
    name, titles = CATEGORIES[path]
    nav = " ".join('<a href="%s">%s</a>' % (p, n) for p, (n, _) in CATEGORIES.items())
    cards = []
    for i, title in enumerate(titles):
        vid = video_id(path, i)
        url = "http://%s/u%d/v_%s.html" % (playpage_host, 1000 + i * 7, vid)
        cards.append('<div class="card">%s<h3><a href="%s" target="_blank">%s</a></h3>'
                     '<a href="%s" target="_blank">播放</a></div>'
                     % (_poster(title), html.escape(url), html.escape(title), html.escape(url)))
    # A link that opens another kind of page in a new window: not a play page.
    other = '<p><a href="/zy/" target="_blank">更多综艺（新窗口）</a></p>'
    body = ('<header>视频门户 · %s</header><main><nav>%s</nav><div class="grid">%s</div>%s</main>'
            % (html.escape(name), nav, "".join(cards), other))
    return _document("视频门户 " + name, body)


def play_page(path):
    """A play page of the form /u<digits>/v_<id>.html, or None."""
    parts = path.split("/")
    if (len(parts) != 3 or parts[0] != "" or not parts[1].startswith("u")
            or not parts[1][1:].isdigit() or not parts[2].startswith("v_")
            or not parts[2].endswith(".html")):
        return None
    vid = parts[2][2:-5]
    body = ('<header>播放页</header><main><div class="poster" style="height:300px;'
            'background:#000"></div><p>视频 %s：片头广告 60 秒……</p></main>' % html.escape(vid))
    return _document("播放 " + vid, body)


def download_page(query):
    """The download redirect /dll/down.asp?u=LINK: shows the link and offers it."""
    link = urllib.parse.parse_qs(query).get("u", [""])[0]
    body = ('<header>迅雷下载</header><main><p>下载地址：</p><p><a href="%s">%s</a></p></main>'
            % (html.escape(link, quote=True), html.escape(link)))
    return _document("迅雷下载", body)
