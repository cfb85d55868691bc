"""Deterministic result pages of the demo search site.

Every keyword gets the same pages on every run. The pages exercise what the search must cope
with: ed2k links of video files in several spellings, links that repeat a hash (on the same page
and across pages), percent-encoded UTF-8 names, sizes of zero or none, links broken over lines,
links of files that are not videos, and every third page served in GBK instead of UTF-8.
"""

import hashlib
import html
import urllib.parse

RESULTS_PER_PAGE = 8
EXTENSIONS = ["rmvb", "mkv", "avi", "mp4", "RMVB", "flv", "wmv", "rm"]
QUALITIES = ["高清", "超清", "国语中字", "1080P", "TC版", "完整版"]


def _digest(*parts):
    return hashlib.sha1("|".join(str(p) for p in parts).encode("utf-8")).digest()


def _hash32(*parts):
    return hashlib.md5("|".join(str(p) for p in parts).encode("utf-8")).hexdigest().upper()


def page_count(keyword):
    """The number of result pages that hold links for the keyword: 5 to 12."""
    return 5 + _digest("pages", keyword)[0] % 8


def page_is_gbk(page):
    return page % 3 == 0


def _size(keyword, page, index):
    d = _digest("size", keyword, page, index)
    return 50 * 1024 * 1024 + int.from_bytes(d[:4], "big") % (2000 * 1024 * 1024)


def page_links(keyword, page):
    """(link, counted) pairs in page order: the ed2k texts the page holds and whether the
    results list should keep it (a video file with a size, and a hash not seen before in a
    search that asks for pages 1..page in order)."""
    if page < 1 or page > page_count(keyword):
        return []
    links = []
    for index in range(RESULTS_PER_PAGE):
        number = (page - 1) * RESULTS_PER_PAGE + index + 1
        ext = EXTENSIONS[(number + page) % len(EXTENSIONS)]
        quality = QUALITIES[number % len(QUALITIES)]
        name = "%s.第%d集.%s.%s" % (keyword, number, quality, ext)
        size = _size(keyword, page, index)
        digest = _hash32("hash", keyword, page, index)
        scheme = "ed2k://|file|"
        if index == 1:
            # Percent-encoded UTF-8, as many sites write names.
            name = urllib.parse.quote(name.encode("utf-8"), safe=".")
        if index == 2 and page % 2 == 0:
            scheme = "ED2K://|FILE|"  # capitals: the pattern ignores case
        if index == 5:
            size = 0  # listed by the site, dropped by the results list
        links.append(("%s%s|%d|%s|/" % (scheme, name, size, digest), size > 0))
    # The first result of page 1 again, with another name and its hash in lower case.
    first = _hash32("hash", keyword, 1, 0)
    links.append(("ed2k://|file|%s.重复.mkv|123456789|%s|/" % (keyword, first.lower()), False))
    # A file without a size field, and a file that is not a video.
    links.append(("ed2k://|file|%s.预告.avi||%s|/" % (keyword, _hash32("nosize", keyword, page)),
                  False))
    links.append(("ed2k://|file|%s.字幕.zip|2048|%s|/" % (keyword, _hash32("zip", keyword, page)),
                  None))
    return links


def expected_results(keyword, pages):
    """The number of results the results list shows after a search of `pages` pages."""
    return sum(1 for p in range(1, pages + 1) for _, counted in page_links(keyword, p) if counted)


def render_page(keyword, page):
    """(body bytes, charset) of one result page."""
    gbk = page_is_gbk(page)
    charset = "gbk" if gbk else "utf-8"
    rows = []
    for i, (link, _) in enumerate(page_links(keyword, page)):
        shown = html.escape(urllib.parse.unquote(link.split("|")[2]))
        href = html.escape(link, quote=True)
        if i == 3:
            # The page source breaks this link over lines; the search removes whitespace first.
            half = len(href) // 2
            href = href[:half] + "\n      " + href[half:]
        rows.append('<li><a href="%s">%s</a> <span class="size">%s</span></li>'
                    % (href, shown, link.split("|")[3] or "?"))
    total = page_count(keyword)
    if rows:
        body_list = "<ol>\n%s\n</ol>" % "\n".join(rows)
    else:
        body_list = '<p class="empty">没有更多结果了。</p>'
    nav = []
    if page > 1:
        nav.append('<a href="?page=%d&amp;mode=auto">上一页</a>' % (page - 1))
    if page < total:
        nav.append('<a href="?page=%d&amp;mode=auto">下一页</a>' % (page + 1))
    text = """<!DOCTYPE html>
<html><head><meta charset="%s"><title>%s - 电驴资源搜索 第%d页</title></head>
<body>
<h1>“%s”的搜索结果</h1>
<p>第 %d 页，共 %d 页。</p>
%s
<p>%s</p>
</body></html>
""" % (charset, html.escape(keyword), page, html.escape(keyword), page, total, body_list,
       " | ".join(nav))
    return text.encode(charset, errors="replace"), charset
