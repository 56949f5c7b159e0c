// The watcher's tray record, menus, icon and version block as the system reads
// them from the program's resources (linked into this test as into sentrel.exe).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/win32/main_window_win32.h"
#include "shell/win32/resources.h"
#include "shell/win32/tray_icon_win32.h"

namespace {

// A null name means the running executable, so lookups through this handle read the resources
// linked into the test itself.
HINSTANCE self() { return GetModuleHandleA(nullptr); }

// One menu item: its command, its text ("-" for a separator), and whether it is
// the default.
struct Item {
  UINT id;
  std::string text;
  bool isDefault;
  // Lets the expectations compare whole lists of items: the order and number of items then count
  // as well as their contents.
  bool operator==(const Item& other) const {
    return id == other.id && text == other.text && isDefault == other.isDefault;
  }
};

// For a null or invalid menu GetMenuItemCount returns -1, so the loop does not run and the empty
// list fails the comparison.
std::vector<Item> itemsOf(HMENU menu) {
  std::vector<Item> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    MENUITEMINFOA info{};
    // The system reads cbSize, fMask and cch before it fills the record and overwrites cch with
    // the text's length, so each item gets a fresh record.
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    bool separator = (info.fType & MFT_SEPARATOR) != 0;
    // A separator is reduced to id 0 and "-", whatever the resource stored for it, so an expected
    // list can write it as {0, "-", false}.
    items.push_back(Item{separator ? 0u : info.wID, separator ? "-" : text, (info.fState & MFS_DEFAULT) != 0});
  }
  return items;
}

std::string itemText(HMENU menu, int position) {
  char text[64] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(TrayIconRecord, IsTheFirst88ByteFormWithTheTipSentrel) {
  // A made-up handle is enough, because trayIconRecord only stores it and calls nothing on the
  // window.
  HWND window = reinterpret_cast<HWND>(0x1234);
  // With a null instance the icon comes from the system, so this test does not depend on the
  // program's own icon.
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  NOTIFYICONDATAA added = shell::trayIconRecord(window, icon);
  // With 4-byte handles, six fields of 4 bytes and a tip of 64 characters make 24 + 64 = 88.
  EXPECT_EQ(88u, added.cbSize);
  EXPECT_EQ(window, added.hWnd);
  EXPECT_EQ(1u, added.uID);
  EXPECT_EQ(7u, added.uFlags);  // message, icon and tip
  EXPECT_EQ(0x0401u, added.uCallbackMessage);
  EXPECT_EQ(icon, added.hIcon);
  EXPECT_STREQ("sentrel", added.szTip);
  // The null icon takes the removing form: the id stays 1, since the shell finds an icon by its
  // window and id, and no flags are set.
  NOTIFYICONDATAA removed = shell::trayIconRecord(window, nullptr);
  EXPECT_EQ(88u, removed.cbSize);
  EXPECT_EQ(1u, removed.uID);
  EXPECT_EQ(0u, removed.uFlags);
}

TEST(Menus, MainMenuHasFileExitAndTheTrayMenuItsFourItemsWithSentrelTheDefault) {
  HMENU main = LoadMenuA(self(), MAKEINTRESOURCEA(IDM_MAIN));
  ASSERT_NE(nullptr, main);
  ASSERT_EQ(1, GetMenuItemCount(main));
  EXPECT_EQ("&File", itemText(main, 0));
  EXPECT_EQ((std::vector<Item>{{ID_FILE_EXIT, "E&xit", false}}), itemsOf(GetSubMenu(main, 0)));
  DestroyMenu(main);

  // Loaded through the program's function rather than LoadMenuA, because the default mark on the
  // first item is set there at run time.
  HMENU tray = shell::loadTrayMenu(self());
  ASSERT_NE(nullptr, tray);
  // This is the top-level entry that holds the popup; trackTrayMenu shows only submenu 0, so users
  // do not see this text.
  EXPECT_EQ("moo", itemText(tray, 0));
  EXPECT_EQ((std::vector<Item>{{ID_TRAY_SHOWLOG, "sentrel", true},
                               {ID_TRAY_GETSTATUS, "Get AT &Status", false},
                               {0, "-", false},
                               {ID_TRAY_EXIT, "E&xit", false}}),
            itemsOf(GetSubMenu(tray, 0)));
  DestroyMenu(tray);
}

// The icon directory of icon 102: two images, 32 by 32 and 16 by 16 pixels, 16
// colours each.
TEST(Icon, HasTwoImagesOf16Colours) {
#pragma pack(push, 2)
  // Packed to 2 bytes to match the stored layout: an entry takes 4 + 4 + 4 + 2 = 14 bytes and the
  // first starts at offset 6. Default alignment would give 16 and 8 and misread the fields.
  struct Entry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
  struct Directory {
    WORD reserved, type, count;
    Entry entries[2];
  };
#pragma pack(pop)
  HRSRC found = FindResourceA(self(), MAKEINTRESOURCEA(IDI_SENTREL), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_NE(nullptr, found);
  const auto* directory = static_cast<const Directory*>(LockResource(LoadResource(self(), found)));
  // Asserted before the loop, because the array above has room for exactly two entries.
  ASSERT_EQ(2, directory->count);
  for (int i = 0; i < 2; ++i) {
    int size = i == 0 ? 32 : 16;
    EXPECT_EQ(size, directory->entries[i].width);
    EXPECT_EQ(size, directory->entries[i].height);
    EXPECT_EQ(16, directory->entries[i].colours);
    EXPECT_EQ(4, directory->entries[i].bitCount);
  }
  EXPECT_NE(nullptr, LoadImageA(self(), MAKEINTRESOURCEA(IDI_SENTREL), IMAGE_ICON, 16, 16, 0));
}

TEST(VersionBlock, Is1001WithItsTexts) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  DWORD size = GetFileVersionInfoSizeA(path, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  // Will point into block, which therefore has to outlive every use of it.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first: (0, 1) is 1.0 and (1, 0) below is 0.1, together 1.0.0.1.
  EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
  EXPECT_EQ(MAKELONG(1, 0), fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
  auto text = [&](const char* name) {
    char* value = nullptr;
    UINT chars = 0;
    // The middle part is language and code page in hex; a text is found only under the pair it was
    // stored with. A missing text comes back empty and fails its comparison.
    std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars)) return std::string();
    return std::string(value);
  };
  EXPECT_EQ("sentrel", text("FileDescription"));
  EXPECT_EQ("Sentrel", text("ProductName"));
  EXPECT_EQ("Playlist generation system for AT", text("Comments"));
  EXPECT_EQ("1.0.0.1", text("FileVersion"));
}

}  // namespace
