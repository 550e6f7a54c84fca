#!/usr/bin/env python3
"""Makes rich-libreoffice.xlsx: one question as LibreOffice Calc saves a picture and
formatted text, a writer independent of the reader under test.

The sheet holds the import layout's heading in row 1 and one 单选 row 2 whose 题干
D2 reads "H2O 是水" with a subscript 2 and a bold 水, options A and B in G2 and H2,
and a 48x24 PNG (blue, red border) anchored in D2. It is written as flat OpenDocument
(.fods) here and saved as .xlsx by a headless LibreOffice.

Run from anywhere: python3 tests/data/make_rich_fixture.py
"""
import base64
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height):
    rows = b""
    for y in range(height):
        rows += b"\x00"
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            rows += b"\xff\x00\x00" if edge else b"\x20\x40\xc0"

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


HEADING = ["题号", "知识点", "题型", "题干", "答案", "解析", "A", "B"]

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="T1" style:family="text"><style:text-properties style:text-position="sub 58%"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="题库">
  <table:table-row>{heading}</table:table-row>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>1</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>化学</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>单选</text:p></table:table-cell>
   <table:table-cell office:value-type="string">
    <draw:frame draw:name="图片1" svg:width="1.27cm" svg:height="0.635cm" svg:x="0.1cm" svg:y="0.1cm"
     table:end-cell-address="题库.D2" table:end-x="1.37cm" table:end-y="0.735cm">
     <draw:image><office:binary-data>{picture}</office:binary-data></draw:image>
    </draw:frame>
    <text:p>H<text:span text:style-name="T1">2</text:span>O 是<text:span text:style-name="T2">水</text:span></text:p>
   </table:table-cell>
   <table:table-cell office:value-type="string"><text:p>A</text:p></table:table-cell>
   <table:table-cell/>
   <table:table-cell office:value-type="string"><text:p>氧化物</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>单质</text:p></table:table-cell>
  </table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
"""


def main():
    heading = "".join('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                      '</table:table-cell>' % h for h in HEADING)
    fods = FODS.format(heading=heading,
                       picture=base64.b64encode(png(48, 24)).decode("ascii"))
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "rich-libreoffice.fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(fods)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile",
                        "--headless", "--convert-to", "xlsx",
                        "--outdir", work, source], check=True)
        shutil.copy(os.path.join(work, "rich-libreoffice.xlsx"), HERE)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
