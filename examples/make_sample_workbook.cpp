// Writes the sample question workbook a new user starts from: forty middle-school
// physics questions of all four types in the layout the import reads.
//
//   make_sample_workbook 示例题库.xlsx

#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One sheet row. Every text is a string literal that lives for the whole program, and an empty
// note means column F is left unwritten.
struct Question
{
    const char *point;  // 知识点
    const char *type;   // 题型
    const char *stem;   // 题干
    const char *answer; // 答案; for 判断, 对 or 错 (the marker in P2 is 对)
    const char *note;   // 解析
    // Empty for 判断 and 问答 rows. There can be at most six options, because option k goes to column
    // 6 + k and column 12 (M) holds the source, which is written after the options.
    std::vector<const char *> options;
    const char *source; // 出处
};

// The rows are grouped by type: twelve 单选, eight 多选, ten 判断 and ten 问答, forty in all. Each
// question's index plus one is both its sheet row and its 题号.
const std::vector<Question> Questions = {
    // 单选
    {"力学",
     "单选",
     "下列单位中，属于力的单位的是（  ）",
     "B",
     "力的国际单位是牛顿，符号 N。",
     {"千克", "牛顿", "焦耳", "瓦特"},
     "八年级下册"},
    {"力学",
     "单选",
     "用手推墙，人会向后退，这说明（  ）",
     "C",
     "墙对人也施加了力。",
     {"力能改变物体的形状", "人推墙的力大于墙推人的力", "物体间力的作用是相互的",
      "力是维持运动的原因"},
     "八年级下册"},
    {"力学",
     "单选",
     "一个中学生的质量约为（  ）",
     "C",
     "",
     {"5 kg", "15 kg", "50 kg", "500 kg"},
     "八年级上册"},
    {"力学",
     "单选",
     "下列做法中，为了减小摩擦的是（  ）",
     "D",
     "加润滑油使接触面分离。",
     {"鞋底刻有花纹", "自行车刹车时用力捏闸", "冰雪路面撒沙子", "给门轴加润滑油"},
     "八年级下册"},
    {"声学",
     "单选",
     "声音在下列介质中传播最快的是（  ）",
     "D",
     "一般来说声音在固体中传播最快。",
     {"真空", "空气", "水", "钢铁"},
     "八年级上册"},
    {"声学",
     "单选",
     "“闻其声而知其人”主要是根据声音的（  ）来判断的",
     "C",
     "",
     {"音调", "响度", "音色", "频率"},
     "八年级上册"},
    {"光学",
     "单选",
     "小孔成像的原理是（  ）",
     "A",
     "",
     {"光的直线传播", "光的反射", "光的折射", "光的色散"},
     "八年级上册"},
    {"光学",
     "单选",
     "人站在平面镜前 2 m 处，像到人的距离是（  ）",
     "C",
     "像距等于物距。",
     {"1 m", "2 m", "4 m", "8 m"},
     "八年级上册"},
    {"热学",
     "单选",
     "北方冬天窗玻璃上的“冰花”是（  ）现象",
     "D",
     "水蒸气直接变成固态。",
     {"熔化", "凝固", "液化", "凝华"},
     "八年级上册"},
    {"热学",
     "单选",
     "在标准大气压下，水的沸点是（  ）",
     "B",
     "",
     {"0 ℃", "100 ℃", "37 ℃", "4 ℃"},
     "八年级上册"},
    {"电学",
     "单选",
     "家庭电路的电压是（  ）",
     "C",
     "",
     {"1.5 V", "36 V", "220 V", "380 V"},
     "九年级"},
    {"电学",
     "单选",
     "下列物体通常情况下属于导体的是（  ）",
     "A",
     "",
     {"铜丝", "橡胶", "玻璃", "陶瓷", "塑料"},
     "九年级"},
    // 多选
    {"力学",
     "多选",
     "下列物理量中属于矢量的是（  ）",
     "BD",
     "既有大小又有方向的量是矢量。",
     {"质量", "速度", "时间", "力"},
     "八年级下册"},
    {"力学",
     "多选",
     "关于惯性，下列说法正确的是（  ）",
     "AC",
     "",
     {"一切物体都有惯性", "速度越大惯性越大", "质量是惯性大小的量度", "静止的物体没有惯性"},
     "八年级下册"},
    {"力学",
     "多选",
     "下列实例中，利用大气压的是（  ）",
     "ABD",
     "",
     {"用吸管吸饮料", "吸盘挂钩贴在墙上", "用注射器注射药液", "活塞式抽水机抽水"},
     "八年级下册"},
    {"光学",
     "多选",
     "下列现象中属于光的折射的是（  ）",
     "BC",
     "",
     {"水中倒影", "池水看起来变浅", "雨后彩虹", "树荫下的圆形光斑"},
     "八年级上册"},
    {"热学",
     "多选",
     "下列过程中需要吸热的是（  ）",
     "AD",
     "",
     {"冰雪消融", "露珠形成", "霜的形成", "湿衣服晾干"},
     "八年级上册"},
    {"电学",
     "多选",
     "关于安全用电，下列做法正确的是（  ）",
     "ACD",
     "",
     {"更换灯泡前先断开开关", "用湿手拔插头", "有金属外壳的用电器要接地", "发现有人触电先切断电源"},
     "九年级"},
    {"电学",
     "多选",
     "下列用电器主要利用电流热效应工作的是（  ）",
     "AB",
     "",
     {"电饭锅", "电热水壶", "电风扇", "电视机", "洗衣机", "手机"},
     "九年级"},
    {"声学",
     "多选",
     "下列措施中，能减弱噪声的是（  ）",
     "ABC",
     "",
     {"摩托车安装消声器", "道路两旁植树", "工人戴防噪声耳罩", "把电视音量调大"},
     "八年级上册"},
    // 判断
    {"光学", "判断", "光在真空中的传播速度约为 3×10⁸ m/s。", "对", "", {}, "八年级上册"},
    {"光学",
     "判断",
     "平面镜成的是倒立的实像。",
     "错",
     "平面镜成正立、等大的虚像。",
     {},
     "八年级上册"},
    {"声学", "判断", "声音可以在真空中传播。", "错", "声音的传播需要介质。", {}, "八年级上册"},
    {"热学",
     "判断",
     "物体温度越高，所含的热量越多。",
     "错",
     "热量是过程量，不能说“含有”。",
     {},
     "九年级"},
    {"热学", "判断", "晶体在熔化过程中吸热，温度保持不变。", "对", "", {}, "八年级上册"},
    {"力学", "判断", "力是改变物体运动状态的原因。", "对", "", {}, "八年级下册"},
    {"力学",
     "判断",
     "物体所受浮力的大小与物体的密度有关。",
     "错",
     "浮力等于排开液体所受的重力。",
     {},
     "八年级下册"},
    {"力学", "判断", "使用动滑轮可以省力，但不能省功。", "对", "", {}, "八年级下册"},
    {"电学", "判断", "串联电路中各处的电流相等。", "对", "", {}, "九年级"},
    {"电学",
     "判断",
     "导体的电阻与通过它的电流成反比。",
     "错",
     "电阻是导体本身的性质。",
     {},
     "九年级"},
    // 问答
    {"力学",
     "问答",
     "简述牛顿第一定律的内容。",
     "一切物体在没有受到力的作用时，总保持静止状态或匀速直线运动状态。",
     "",
     {},
     "八年级下册"},
    {"力学",
     "问答",
     "为什么拦河坝要设计成上窄下宽的形状？",
     "液体压强随深度增加而增大，坝底受到的压强大，所以下部要做得宽一些。",
     "",
     {},
     "八年级下册"},
    {"力学",
     "问答",
     "一个重 600 N 的人站在水平地面上，双脚与地面的接触面积为 0.04 m²，求他对地面的压强。",
     "p = F/S = 600 N ÷ 0.04 m² = 1.5×10⁴ Pa。",
     "",
     {},
     "八年级下册"},
    {"光学",
     "问答",
     "为什么插入水中的筷子看起来向上弯折了？",
     "筷子反射的光从水中斜射入空气时发生折射，折射角大于入射角，人逆着折射光看到的是偏高的虚像。",
     "",
     {},
     "八年级上册"},
    {"声学",
     "问答",
     "请说出声音的三个特性，并分别说明它们由什么决定。",
     "音调由频率决定，响度由振幅和距离决定，音色由发声体的材料和结构决定。",
     "",
     {},
     "八年级上册"},
    {"热学",
     "问答",
     "夏天从冰箱里取出的饮料瓶，外壁会“出汗”，这是为什么？",
     "空气中的水蒸气遇到温度低的瓶壁液化成小水珠。",
     "",
     {},
     "八年级上册"},
    {"热学",
     "问答",
     "为什么沿海地区昼夜温差比内陆地区小？",
     "水的比热容大，吸收或放出相同热量时温度变化小。",
     "",
     {},
     "九年级"},
    {"电学",
     "问答",
     "简述欧姆定律的内容。",
     "导体中的电流跟导体两端的电压成正比，跟导体的电阻成反比。",
     "",
     {},
     "九年级"},
    {"电学",
     "问答",
     "一只标有“220 V 100 W”的灯泡正常工作 10 h，消耗多少电能？",
     "W = Pt = 0.1 kW × 10 h = 1 kW·h。",
     "",
     {},
     "九年级"},
    {"电学",
     "问答",
     "家庭电路中电流过大的原因有哪些？",
     "短路；用电器的总功率过大。",
     "",
     {},
     "九年级"},
};

// Thirteen headings for columns A to M. The heading loop writes exactly thirteen, so this array
// and that loop must stay the same length.
const char *const Heading[] = {"题号", "知识点", "题型", "题干", "答案", "解析", "A",
                               "B",    "C",      "D",    "E",    "F",    "出处"};

// Written one per row into column A of a second sheet, for the user to read. The importer takes no
// input from this sheet.
const char *const Notes[] = {
    "本工作簿是“青禾组卷”导入用的示例题库，导入时读取打开工作簿时显示的工作表（即“题库”）。",
    "第 1 行是标题行；试题从第 2 行开始，读到 C 列（题型）为空的那一行为止。",
    "A 题号，B 知识点，C 题型，D 题干，E 答案，F 解析，G 到 L 选项 A 到 F，M 出处。",
    "题型看第一个字：单、多、判、问；第二个字是“选”的才导入选项。",
    "P1 为空时选项分列写在 G 到 L；P1 填了分隔符（如 ;）时所有选项写在 G 列，用分隔符隔开。",
    "判断题：E 列等于 P2（这里是“对”）时答案存为 Q2（√），否则存为 Q3（×）。",
};

} // namespace

int main(int argc, char *argv[])
{
    // The program takes exactly one argument, the output path. A usage error exits with 2, and a
    // workbook that cannot be made exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "用法: %s 输出.xlsx\n", argv[0]);
        return 2;
    }
    lxw_workbook *workbook = workbook_new(argv[1]);
    if (!workbook)
        return 1;
    // A fixed date keeps the committed file the same from run to run.
    char title[] = "青禾组卷示例题库";
    // Value-initialised, so every property other than the title and creation time stays null or
    // zero.
    lxw_doc_properties properties{};
    properties.title = title;
    properties.created = 1735689600; // 2025-01-01
    workbook_set_properties(workbook, &properties);

    // Three formats are used: bold for the heading row, wrap with top alignment for the long stem,
    // answer and note cells, and a background colour to mark the parameter cells in P and Q.
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format *wrap = workbook_add_format(workbook);
    format_set_text_wrap(wrap);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *parameter = workbook_add_format(workbook);
    format_set_bg_color(parameter, 0xFFF2CC);

    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "题库");
    for (lxw_col_t c = 0; c < 13; ++c)
        worksheet_write_string(sheet, 0, c, Heading[c], bold);
    for (std::size_t i = 0; i < Questions.size(); ++i) {
        const Question &q = Questions[i];
        // Row 0 holds the headings, so question i goes to row i + 1 and its number in column A
        // runs from 1 to 40.
        const auto row = lxw_row_t(i + 1);
        worksheet_write_number(sheet, row, 0, double(i + 1), nullptr);
        worksheet_write_string(sheet, row, 1, q.point, nullptr);
        worksheet_write_string(sheet, row, 2, q.type, nullptr);
        worksheet_write_string(sheet, row, 3, q.stem, wrap);
        worksheet_write_string(sheet, row, 4, q.answer, wrap);
        if (*q.note)
            worksheet_write_string(sheet, row, 5, q.note, wrap);
        // Options fill G onward with no gaps. For example, the six-option 电学 多选 question fills G
        // to L, and a four-option question leaves K and L empty.
        for (std::size_t k = 0; k < q.options.size(); ++k)
            worksheet_write_string(sheet, row, lxw_col_t(6 + k), q.options[k], nullptr);
        worksheet_write_string(sheet, row, 12, q.source, nullptr);
    }
    // P1 stays empty: the options stand in G to L.
    worksheet_write_string(sheet, 1, 15, "对", parameter);
    // Q2 is what a 判断 answer equal to P2 is stored as, and Q3 is what any other answer is stored
    // as.
    worksheet_write_string(sheet, 1, 16, "√", parameter);
    worksheet_write_string(sheet, 2, 16, "×", parameter);
    // Sets column widths: D is widest for the stem, E and F are medium, and G to L are narrow for
    // options.
    worksheet_set_column(sheet, 3, 3, 48, nullptr);
    worksheet_set_column(sheet, 4, 5, 24, nullptr);
    worksheet_set_column(sheet, 6, 11, 14, nullptr);
    // Freezes the first row, so the headings stay visible while scrolling through the questions.
    worksheet_freeze_panes(sheet, 1, 0);

    // This sheet is added after 题库, so 题库 remains the first sheet.
    lxw_worksheet *notes = workbook_add_worksheet(workbook, "说明");
    // The sizeof ratio counts the array's entries, so adding a note needs no other change.
    for (std::size_t i = 0; i < sizeof Notes / sizeof *Notes; ++i)
        worksheet_write_string(notes, lxw_row_t(i), 0, Notes[i], nullptr);
    worksheet_set_column(notes, 0, 0, 100, nullptr);

    // The file is written only at close, so a failure to save shows up here and turns into exit
    // status 1.
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
