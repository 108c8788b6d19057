// Which drops the source list takes: comics dragged from the library
// window, and files (comic archives or folders) from elsewhere.
//
// Nothing is dropped on a section heading, a smart list or a built-in list
// other than the library list. Comics go to a reading list (never the one
// they are shown from) or to empty space, which makes a new reading list;
// files go to the library list (imported only), a reading list or empty
// space, and only while no import is running. A drop lands on a row itself,
// never between rows.
#pragma once

namespace vlm {

class Group;
struct SourceListRow;

enum class DropOperation { None, Copy };

class SourceListDrops {
public:
    SourceListDrops() = delete;

    // `row` null: empty space. `onRow`: the drop is on the row, not between rows.
    static DropOperation validateComicDrop(const SourceListRow* row, bool onRow, const Group* shownGroup);
    static DropOperation validateFileDrop(const SourceListRow* row, bool onRow, bool importRunning);
};

}  // namespace vlm
