/*
 * Builds the HTML of the bank's lottery pages from the game data files. LoadBankHistory reads one
 * record line per draw plus a dates file. BankResultPageHtml lists draws newest first through
 * DrawTable, which slices each fixed-width record into the drawn numbers and the prize amounts.
 * BankEntryPageHtml links to the four result pages. A fault value changes one detail of a page;
 * most faults act only on the first, newest, draw listed.
 */
#include "testing/servers/bank_site_pages.h"

#include "testing/servers/data_lines.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TIVORAN_DATA_DIR
#define TIVORAN_DATA_DIR "data"
#endif

namespace tivoran::testing {
namespace {

// How the bank shows each game; the record layout is the ResultFile's.
struct GamePage {
    // The record file is dat_<fileStem>.pld in the data folder.
    const char* fileStem;
    // The dates file is dates_<datesStem>.csv.
    const char* datesStem;
    const char* title;
    bool loto;
    int drawn;  // LOTO: drawn numbers; Numbers: digits
    std::vector<const char*> tiers;
    // The width of each tier's amount in the record, in tier order; it must be as long as tiers.
    std::vector<int> widths;
};

// The game indexes the table directly, so it must be one of the four games.
const GamePage& PageOf(MakerGame game) {
    static const GamePage pages[4] = {
        {"lot6",
         "loto6",
         "ロト6",
         true,
         6,
         {"１等", "２等", "３等", "４等", "５等"},
         {10, 9, 8, 6, 5}},
        {"mini", "miniloto", "ミニロト", true, 5, {"１等", "２等", "３等", "４等"}, {8, 7, 5, 4}},
        {"num4",
         "numbers4",
         "ナンバーズ4",
         false,
         4,
         {"ストレート", "ボックス", "セット（ストレート）", "セット（ボックス）"},
         {7, 6, 7, 6}},
        {"num3",
         "numbers3",
         "ナンバーズ3",
         false,
         3,
         {"ストレート", "ボックス", "セット（ストレート）", "セット（ボックス）", "ミニ"},
         {6, 6, 6, 5, 5}},
    };
    return pages[game];
}

std::vector<std::string> ReadLines(const std::string& file) {
    return ReadDataLines(file, "bank site");
}

// "2025-09-25" -> "2025年9月25日".
std::string JapaneseDate(const std::string& iso) {
    // Only the length is checked; stoi drops the leading zeros of the month and the day.
    if (iso.size() != 10) return iso;
    return iso.substr(0, 4) + "年" + std::to_string(std::stoi(iso.substr(5, 2))) + "月" +
           std::to_string(std::stoi(iso.substr(8, 2))) + "日";
}

std::string Cell(const std::string& text, const char* cls = "alnCenter") {
    return std::string("<TD CLASS=\"") + cls + "\"><STRONG>" + text + "</STRONG></TD>";
}

std::string DrawTable(MakerGame game, const BankHistory& history, int draw, bool first,
                      BankResultFault fault, bool& cut) {
    const GamePage& page = PageOf(game);
    // Draw n is record n-1, so the caller must keep draw between 1 and the record count.
    const std::string& record = history.records[draw - 1];
    // A draw with no date line gets an empty date cell.
    const std::string date = draw <= static_cast<int>(history.dates.size())
                                 ? JapaneseDate(history.dates[draw - 1])
                                 : std::string();
    const char* listLabel = fault == BankResultFault::NoDrawList ? "回号" : "回別";
    // For LOTO, the rows that hold one value span the drawn cells plus the bonus cell, which for
    // LOTO 6 is 7 columns.
    const int columns = page.loto ? page.drawn + 1 : 1;
    const std::string span = " COLSPAN=\"" + std::to_string(columns) + "\"";
    std::ostringstream out;
    out << "<TABLE CLASS=\"typeTK\">\r\n";
    out << "<TR><TH>" << listLabel << "</TH><TD" << span << " CLASS=\"alnCenter\"><STRONG>第"
        << draw << "回</STRONG></TD></TR>\r\n";
    out << "<TR><TH>抽せん日</TH><TD" << span << " CLASS=\"alnCenter\">" << date
        << "</TD></TR>\r\n";

    // The drawn numbers start at offset 4 of the record.
    std::size_t pos = 4;
    if (page.loto) {
        out << "<TR><TH></TH><TH COLSPAN=\"" << page.drawn
            << "\">本数字</TH><TH>ボーナス数字</TH></TR>\r\n";
        out << "<TR><TH>当せん番号</TH>";
        // Each LOTO number takes two characters: for LOTO 6 the numbers sit at 4 to 15, the bonus
        // at 16 and 17, and the amounts start at 18.
        for (int i = 0; i < page.drawn; ++i, pos += 2) {
            const bool bad = first && i == 0 && fault == BankResultFault::CellNotNumber;
            out << Cell(bad ? "**" : record.substr(pos, 2));
        }
        out << Cell("(" + record.substr(pos, 2) + ")") << "</TR>\r\n";
        pos += 2;
    } else {
        const bool bad = first && fault == BankResultFault::CellNotNumber;
        out << "<TR><TH>抽せん数字</TH>"
            << Cell(bad ? std::string(static_cast<std::size_t>(page.drawn), '*')
                        : record.substr(pos, static_cast<std::size_t>(page.drawn)))
            << "</TR>\r\n";
        // Numbers games have one run of digits, for example 4 to 7 for Numbers 4, so their amounts
        // start at 8.
        pos += static_cast<std::size_t>(page.drawn);
    }

    // NoPrizes removes every tier row, but only from the first draw.
    const bool noPrizes = first && fault == BankResultFault::NoPrizes;
    for (std::size_t t = 0; t < page.tiers.size() && !noPrizes; ++t) {
        const std::size_t width = static_cast<std::size_t>(page.widths[t]);
        // Each amount is read by its width; for example, the LOTO 6 first tier is 10 characters
        // starting at 18.
        const long long yen = std::stoll(record.substr(pos, width));
        pos += width;
        // There is no first-draw check here, so TierWithoutAmount blanks the second tier of every
        // listed draw.
        const bool noAmount = t == 1 && fault == BankResultFault::TierWithoutAmount;
        out << "<TR><TH>" << page.tiers[t] << "</TH><TD" << span << " CLASS=\"alnRight\"><STRONG>"
            << (noAmount ? std::string("-") : BankAmount(yen)) << "</STRONG></TD></TR>\r\n";
        // CutShort ends the first table after its top tier and leaves it unclosed; cut tells the
        // caller to stop the whole page there.
        if (first && t == 0 && fault == BankResultFault::CutShort) {
            cut = true;
            return out.str();
        }
    }
    out << "<TR><TH>販売実績額</TH><TD" << span << " CLASS=\"alnRight\">-</TD></TR>\r\n";
    out << "</TABLE>\r\n";
    return out.str();
}

}  // namespace

BankHistory LoadBankHistory(MakerGame game, const std::string& dataDir) {
    // An empty dataDir falls back to the compile-time folder, which is "data" when none is set.
    const std::string dir = dataDir.empty() ? std::string(TIVORAN_DATA_DIR) : dataDir;
    const GamePage& page = PageOf(game);
    BankHistory history;
    history.records = ReadLines(dir + "/dat_" + page.fileStem + ".pld");
    for (const std::string& line : ReadLines(dir + "/dates_" + page.datesStem + ".csv")) {
        const std::size_t comma = line.find(',');
        // The date is the text after the first comma, and a line without a comma still adds an
        // entry, so dates stay aligned with draws by line.
        history.dates.push_back(comma == std::string::npos ? std::string()
                                                           : line.substr(comma + 1));
    }
    return history;
}

std::string BankButtonImage(MakerGame game) {
    static const char* names[4] = {"BTN_LOTO6.JPG", "BTN_MINILOTO.JPG", "BTN_NBS4.JPG",
                                   "BTN_NBS3.JPG"};
    return names[game];
}

std::string BankAmount(long long yen) {
    // Zero shows a text in place of an amount.
    if (yen == 0) return "該当なし";
    std::string digits = std::to_string(yen);
    // Commas go in from the right every three digits: for 1234567 they go at 4 and then at 1,
    // giving 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits + "円";
}

std::string BankEntryPageHtml(const std::array<std::string, 4>& resultLinks, bool lowerCase,
                              BankEntryFault fault) {
    auto tag = [lowerCase](std::string text) {
        // Only the markup passed through tag is lowered, and that includes the image path; the
        // titles and the href values stay as given.
        if (lowerCase) std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        return text;
    };
    std::ostringstream out;
    out << tag("<HTML>") << "\r\n"
        << tag("<HEAD><META CHARSET=\"UTF-8\"><TITLE>") << "宝くじ | みずほ銀行"
        << tag("</TITLE></HEAD>") << "\r\n"
        << tag("<BODY>") << "\r\n"
        << tag("<H1>") << "数字選択式宝くじ 当せん番号" << tag("</H1>") << "\r\n"
        << tag("<UL CLASS=\"btnList\">") << "\r\n";
    for (int g = 0; g < 4; ++g) {
        const MakerGame game = static_cast<MakerGame>(g);
        const std::string image =
            tag("<IMG SRC=\"/retail/takarakuji/img/" + BankButtonImage(game) + "\" ALT=\"") +
            PageOf(game).title + "\">";
        out << tag("<LI>");
        // NoLink leaves the image without its anchor, while NoButtonImage keeps the anchor but
        // puts the title text in place of the image.
        if (fault == BankEntryFault::NoLink) {
            out << image;
        } else {
            out << tag("<A HREF=\"") << resultLinks[g] << "\">"
                << (fault == BankEntryFault::NoButtonImage ? std::string(PageOf(game).title)
                                                           : image)
                << tag("</A>");
        }
        out << tag("</LI>") << "\r\n";
    }
    out << tag("</UL>") << "\r\n"
        << tag("<P><A HREF=\"/index.html\">") << "みずほ銀行 トップ" << tag("</A></P>") << "\r\n"
        << tag("</BODY>") << "\r\n"
        << tag("</HTML>") << "\r\n";
    return out.str();
}

std::string BankResultPageHtml(MakerGame game, const BankHistory& history, int newest, int listed,
                               BankResultFault fault) {
    const GamePage& page = PageOf(game);
    // A newest past the record count is clamped to the last draw.
    newest = std::min(newest, static_cast<int>(history.records.size()));
    std::ostringstream out;
    out << "<HTML>\r\n<HEAD><META CHARSET=\"UTF-8\"><TITLE>" << page.title
        << " 当せん番号 | みずほ銀行</TITLE></HEAD>\r\n<BODY>\r\n<H1>" << page.title
        << " 当せん番号</H1>\r\n";
    if (fault != BankResultFault::NoDrawList)
        out << "<P CLASS=\"note\">最近の当せん番号を回別に新しい順で掲載しています。</P>\r\n";
    bool cut = false;
    // At most `listed` draws are shown and the list stops at draw 1; for example, newest 3 with
    // listed 5 gives draws 3, 2 and 1, and a newest of 0 or less lists none.
    for (int draw = newest; draw >= 1 && draw > newest - listed; --draw) {
        out << DrawTable(game, history, draw, draw == newest, fault, cut);
        // A cut page ends here, without the top link or the closing tags.
        if (cut) return out.str();
    }
    out << "<P><A HREF=\"/index.html\">みずほ銀行 トップ</A></P>\r\n</BODY>\r\n</HTML>\r\n";
    return out.str();
}

}  // namespace tivoran::testing
