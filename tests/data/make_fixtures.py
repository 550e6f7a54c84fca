#!/usr/bin/env python3
"""Makes the committed workbook fixtures with LibreOffice, a writer independent of
the readers under test:

  questions.xls   legacy workbook (FreeXL reads its first worksheet)
  questions.xlsx  the same workbook as LibreOffice writes .xlsx
  questions.ods   the same workbook as OpenDocument, which the import refuses
  damaged.xls     questions.xls with the length of its seventh LABELSST record
                  (row 3) stretched from 10 to 64 bytes: FreeXL 1.0.6 trusts
                  it and crashes (found by fuzzing)

Sheet 1 "题库" holds five questions in the import layout (rows 2-6, C7 blank),
the true/false marker 对 -> √ / × in P2, Q2, Q3, and one cell of every kind in
column T (rows 2-12). Sheet 2 "说明" holds one text in A1. (A headless
LibreOffice keeps no view, so the first sheet is the active one.)

Run from anywhere: python3 tests/data/make_fixtures.py
"""
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

QUESTIONS = [
    ["1", "力学", "单选", "下列单位中，属于力的单位的是（  ）", "B", "力的单位是牛顿",
     "千克", "牛顿", "焦耳", "瓦特", "", "", "八年级下册"],
    ["2", "力学", "多选", "下列物理量中属于矢量的是（  ）", "BD", "",
     "质量", "速度", "时间", "加速度", "", "", "八年级下册"],
    ["3", "光学", "判断", "光在真空中的传播速度约为3×10⁸ m/s。", "对", "", "", "", "", "", "", "", ""],
    ["4", "热学", "判断题", "物体温度越高，所含热量越多。", "错", "热量是过程量", "", "", "", "", "", "", ""],
    ["5", "电学", "问答", "简述欧姆定律的内容。", "导体中的电流跟导体两端的电压成正比，跟导体的电阻成反比。",
     "", "", "", "", "", "", "", "九年级"],
]

# Column T (20), rows 2 to 12: one cell of every kind.
KINDS = [
    '<table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell>',
    '<table:table-cell office:value-type="float" office:value="3.5"><text:p>3.5</text:p></table:table-cell>',
    '<table:table-cell table:style-name="date" office:value-type="date" office:date-value="2024-03-01"><text:p>2024-03-01</text:p></table:table-cell>',
    '<table:table-cell table:style-name="datetime" office:value-type="date" office:date-value="2023-09-10T08:30:05"><text:p>2023-09-10 08:30:05</text:p></table:table-cell>',
    '<table:table-cell table:style-name="time" office:value-type="time" office:time-value="PT08H30M00S"><text:p>08:30:00</text:p></table:table-cell>',
    '<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>',
    '<table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0"><text:p>#DIV/0!</text:p></table:table-cell>',
    '<table:table-cell/>',
    '<table:table-cell office:value-type="string"><text:p>牛顿</text:p></table:table-cell>',
    '<table:table-cell table:formula="of:=6*7" office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>',
    '<table:table-cell table:formula="of:=&quot;甲&quot;&amp;&quot;乙&quot;" office:value-type="string" office:string-value="甲乙"><text:p>甲乙</text:p></table:table-cell>',
]


def text_cell(text):
    if text == "":
        return "<table:table-cell/>"
    return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
            % escape(text))


def row(cells):
    return "<table:table-row>%s</table:table-row>" % "".join(cells)


def question_sheet():
    rows = []
    header = [text_cell(t) for t in ["题号", "知识点", "题型", "题干", "答案", "解析",
                                     "A", "B", "C", "D", "E", "F", "出处", "", "", ""]]
    rows.append(row(header))  # P1 (column 16) stays empty: options in G to L
    for i in range(len(KINDS)):
        cells = [text_cell(t) for t in QUESTIONS[i]] if i < len(QUESTIONS) else \
            ['<table:table-cell table:number-columns-repeated="13"/>']
        cells += ["<table:table-cell/>", "<table:table-cell/>"]  # N, O
        p_q = {0: ("对", "√"), 1: ("", "×")}.get(i, ("", ""))
        cells += [text_cell(p_q[0]), text_cell(p_q[1])]  # P, Q
        cells += ["<table:table-cell/>", "<table:table-cell/>"]  # R, S
        cells.append(KINDS[i])  # T
        rows.append(row(cells))
    return '<table:table table:name="题库">%s</table:table>' % "".join(rows)


FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="N2"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
<number:time-style style:name="N3"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="datetime" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="time" style:family="table-cell" style:data-style-name="N3"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
%s
<table:table table:name="说明"><table:table-row>%s</table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
""" % (question_sheet(), text_cell("第二张表"))


def main():
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "questions.fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(FODS)
        profile = "file://" + os.path.join(work, "profile")
        for target in ["xls", "xlsx", "ods"]:
            subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                            "--convert-to", target, "--outdir", work, source],
                           check=True, timeout=120)
            shutil.copy(os.path.join(work, "questions." + target), HERE)
    make_damaged_xls()


def make_damaged_xls():
    data = bytearray(open(os.path.join(HERE, "questions.xls"), "rb").read())
    at = -1
    for _ in range(7):  # LABELSST: type 0x00FD, length 10
        at = data.index(b"\xfd\x00\x0a\x00", at + 1)
    data[at + 2] = 0x40
    with open(os.path.join(HERE, "damaged.xls"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
