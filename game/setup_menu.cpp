// Set-up menus: caption sprites drawn into the back buffer and grabbed, the
// key-driven list menu and the chain of menus that sets up one game.
#include "game/setup_menu.h"

#include <algorithm>
#include <initializer_list>

#include "game/game_state.h"
#include "media/commands/commands_2d.h"
#include "media/commands/input_commands.h"
#include "media/commands/sound_commands.h"
#include "runtime/convert.h"
#include "runtime/lifecycle.h"
#include "runtime/strval_ops.h"

// These are face sprite numbers; each player's choice is removed from the offered copy, so no two
// players get the same picture.
const double kOfferedPictures[kOfferedPictureCount] = {0,  2,  4,  5,  8,  9,  10, 11, 14, 15, 16, 17, 18,
                                                       19, 20, 22, 23, 26, 27, 29, 31, 35, 36, 38, 39, 45,
                                                       46, 48, 50, 51, 52, 53, 54, 55, 56, 57, 59};

namespace {

// Holds menu/icon.png for the Players menu; each player's "Nr." caption is later grabbed into this
// same slot, so the Image menus show that caption as their icon.
constexpr double kIconSlot = 100;
// Caption sprites take slots 101 upward; each new menu's captions overwrite the previous ones.
constexpr double kFirstCaptionSlot = 101;

// The four key codes that end a menu, the same ones the key cursor treats as action keys.
bool AnyActionKey() {
    for (double key : {30.0, 32.0, 31.0, 17.0})
        if (ReadKeyState(key) != 0) return true;
    return false;
}

void FillTexts(StrArray& texts, std::initializer_list<const char*> list) {
    StrArrayDim(texts, static_cast<double>(list.size()));
    int i = 0;
    for (const char* text : list) *StrArrayElement(texts, i++) = text;
}

void CrossfadeToMenuBackdrop() {
    StrVal file("menu/back.png");
    CrossfadeBackground(file);
}

}  // namespace

// Every sprite is as wide as the longest text plus two characters and is drawn at the back
// buffer's corner before being grabbed; with cw 8, the texts 1 to 10 give width 32, and "1" starts
// at (4 - 1) x 0.5 x 8 = 12.
double MakeCaptionSprites(StrArray& texts, ValArray& numbers, double first) {
    ValArrayDim(numbers, 0);
    const int count = DoubleToInt(StrArrayDimSize(texts, 0));
    double longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, static_cast<double>(StrValLength(*StrArrayElement(texts, i))));
    double cw = 0, ch = 0;
    GetFontSize(cw, ch);
    for (int i = 0; i < count; ++i) {
        StrVal& text = *StrArrayElement(texts, i);
        const double slot = first + i;
        const double w = (longest + 2) * cw;
        const double h = 1.5 * ch;
        DrawRect(0, 0, w, h, 0xFF75FF);
        // The second rectangle, offset by 2 and cut off by the grab, leaves a 2-pixel band of the
        // first one along the top and the left.
        DrawRect(2, 2, w, h, 0x800080);
        PrintText(text, (longest + 2 - StrValLength(text)) * 0.5 * cw, 0.25 * ch);
        GrabSprite(slot, 0, 0, w, h);
        ValArrayPush(numbers, slot);
    }
    return 0;
}

double RunListMenu(StrVal& caption, double icon, ValArray& items, double selection) {
    double iconWidth = 0, iconHeight = 0;
    if (icon >= 0) GetSpriteSize(icon, iconWidth, iconHeight);
    const double textX = iconWidth + 28;
    const double count = ValArrayDimSize(items, 0);
    double result = 0;
    double sel = selection;
    for (;;) {
        double y = 50;
        if (icon >= 0) DrawSprite(icon, 16, 16);
        PrintText(caption, textX, 20);
        // The visible run starts one item above the selection.
        for (double i = sel - 1; i <= count - 1; ++i) {
            // At i = -1 the index is clamped to 0: nothing is drawn, but item 0's height still
            // shifts the list down.
            const double item = *ValArrayElement(items, DoubleToInt(std::max(i, 0.0)));
            double w = 0, h = 0;
            GetSpriteSize(item, w, h);
            if (i >= 0) {
                if (i == sel) {
                    result = i;
                    DrawRect(textX - 2, y - 2, w + 4, h + 4, 0xFFFFFF);
                }
                DrawSprite(item, textX, y);
            }
            y += h + 8;
            // Drawing stops once a drawn item leaves y past 240; the empty slot above the
            // selection never stops it.
            if (i >= 0 && y > 240) break;
        }

        const double move = ReadKeyState(208) - ReadKeyState(200);
        if (move != 0) {
            sel += move;
            if (sel < 0) sel = 0;
            // Moving down past the last item steps back, which keeps sel at most count - 1.
            if (sel > count - 1) sel -= 1;
            // One press moves one item.
            while (ReadKeyState(208) != 0 || ReadKeyState(200) != 0) {
            }
        }
        if (AnyActionKey()) break;
        AdvanceFrame();
    }
    PlaySoundEffect(0, 0, effectVolume);
    CrossfadeToMenuBackdrop();
    return result;
}

double RunSetupMenu(ValArray& pictures, ValArray& difficulties) {
    CrossfadeToMenuBackdrop();
    StrVal iconFile("menu/icon.png");
    LOADSPRITE(iconFile, kIconSlot);

    StrArray texts;
    ValArray captions;
    FillTexts(texts, {"1", "2", "3", "4", "5", "6", "7"});
    MakeCaptionSprites(texts, captions, kFirstCaptionSlot);
    StrVal caption("Players:");
    // Starting selection 1 highlights "2", so two players is the default; the count is the index
    // plus one.
    const double players = RunListMenu(caption, kIconSlot, captions, 1) + 1;

    ValArrayDim(pictures, players);
    ValArrayDim(difficulties, players);
    ValArray offered;
    ValArrayDim(offered, kOfferedPictureCount);
    ValArrayFill(offered, kOfferedPictureCount, kOfferedPictures);

    ValArray unused;
    for (double p = 0; p < players; ++p) {
        StrArrayDim(texts, 1);
        *StrArrayElement(texts, 0) = TextConcatNumber("Nr.", p + 1);
        // Renders "Nr. n" into the icon slot, replacing the icon for the Image menu that follows.
        MakeCaptionSprites(texts, unused, kIconSlot);
        caption = "Image";
        const double choice = RunListMenu(caption, kIconSlot, offered, 0);
        // The choice indexes the shrinking offered list, and that same index is then removed.
        const double picture = *ValArrayElement(offered, DoubleToInt(choice));
        *ValArrayElement(pictures, DoubleToInt(p)) = picture;
        ValArrayRemove(offered, choice);

        FillTexts(texts, {"Easy", "Normal", "Hard"});
        MakeCaptionSprites(texts, captions, kFirstCaptionSlot);
        caption = "Difficulty";
        *ValArrayElement(difficulties, DoubleToInt(p)) = RunListMenu(caption, picture, captions, 0);
    }

    FillTexts(texts, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    MakeCaptionSprites(texts, captions, kFirstCaptionSlot);
    caption = "Rounds:";
    // With no icon the text starts at x 28; the 10 captions give rounds 1 to 10, with 1 as the
    // default.
    return RunListMenu(caption, -1, captions, 0) + 1;
}
