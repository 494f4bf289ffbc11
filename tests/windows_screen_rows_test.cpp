#include "console/platform/windows/windows_screen_rows.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tolvenar {

namespace {

struct Grid {
    Cell cells[max_screen_height * max_screen_width];
    ScreenView view(std::uint8_t height = 25) const {
        return ScreenView{cells, 80, height, max_screen_width};
    }
    void put(std::uint16_t row, std::uint16_t column, char c, std::uint8_t attribute = default_attribute) {
        cells[(row - 1u) * max_screen_width + (column - 1u)] = Cell{static_cast<std::uint8_t>(c), attribute};
    }
};

// The runs an update writes, as "first-last@window_row".
std::string runs(ConsoleShown& shown, const ScreenView& view, std::uint16_t view_top = 1,
                 std::uint16_t window_rows = 25) {
    std::string out;
    RowRun run;
    for (std::uint16_t from = 1; next_changed_run(shown, view, view_top, window_rows, from, run);
         from = static_cast<std::uint16_t>(run.last + 1)) {
        if (!out.empty()) out += ' ';
        out +=
            std::to_string(run.first) + "-" + std::to_string(run.last) + "@" + std::to_string(run.window_row);
    }
    return out;
}

TEST(ConsoleScreen, AnUpdateWritesOnlyTheRowsThatChanged) {
    Grid grid;
    ConsoleShown shown;
    EXPECT_EQ(runs(shown, grid.view()), "1-25@1");  // a window that shows nothing known yet
    EXPECT_EQ(runs(shown, grid.view()), "");

    grid.put(3, 1, 'N');
    grid.put(4, 80, 'x');
    grid.put(10, 40, ' ', 0x70);  // the attribute alone
    grid.put(25, 1, '>');
    EXPECT_EQ(runs(shown, grid.view()), "3-4@3 10-10@10 25-25@25");
    EXPECT_EQ(runs(shown, grid.view()), "");

    grid.put(3, 1, ' ');  // back as it was
    EXPECT_EQ(runs(shown, grid.view()), "3-3@3");

    console_shown_reset(shown);
    EXPECT_EQ(runs(shown, grid.view(43), 1, 50), "1-43@1");
}

// On a window of 12 rows the bottom row stays on the last and the rest show a view of 11 rows.
TEST(ConsoleScreen, AWindowLowerThanTheGridWritesTheRowsItShows) {
    Grid grid;
    for (std::uint16_t row = 1; row <= 25; ++row) grid.put(row, 1, static_cast<char>('A' + row - 1));
    ConsoleShown shown;
    EXPECT_EQ(runs(shown, grid.view(), 3, 12), "3-13@1 25-25@12");
    EXPECT_EQ(runs(shown, grid.view(), 3, 12), "");
    grid.put(2, 2, 'a');   // above the view
    grid.put(14, 2, 'b');  // below it
    EXPECT_EQ(runs(shown, grid.view(), 3, 12), "");
    grid.put(13, 2, 'c');  // the view's last row
    EXPECT_EQ(runs(shown, grid.view(), 3, 12), "13-13@11");
    // The view moves down by one: every window row but the bottom one shows another grid row.
    EXPECT_EQ(runs(shown, grid.view(), 4, 12), "4-14@1");
}

}  // namespace

}  // namespace tolvenar
