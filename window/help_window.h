#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QTreeWidget;

namespace harnvik {

// The guide's context menu as its sections of actions, top to bottom, a separator between two.
using MenuSections = std::vector<QList<QAction*>>;

// One line of the help: an entry, its key where it has one, and the entries of its submenu.
struct HelpLine {
    QString what;
    QString keys; // as the menu shows them; empty for none
    std::vector<HelpLine> within;
    bool operator==(const HelpLine&) const = default;
};
// A group of lines under a heading: the context menu's entries, the guide's other keys, the fields'.
struct HelpGroup {
    QString heading;
    std::vector<HelpLine> lines;
    bool operator==(const HelpGroup&) const = default;
};

// What the help says, read from the actions themselves, so that it names every entry and key exactly
// as the menu and the shortcuts have them now (a capture key chosen a minute ago included): the
// context menu's entries in its order, then the guide's keys that are no entry of it, then the
// fields' own keys. A group with nothing in it is left out.
std::vector<HelpGroup> helpGroups(const MenuSections& menu, const QList<QAction*>& guideActions);

// The keys and where everything is, in a window of its own beside the guide (F1). It reads the
// actions again each time it is shown.
class HelpWindow : public QWidget {
public:
    // The guide owns it and its actions are the ones listed beside the menu's.
    HelpWindow(QWidget& guide, MenuSections menu);

    // Shows it, read anew, and brings it to the front.
    void showNow();
    // What it shows, group by group.
    const std::vector<HelpGroup>& groups() const { return groups_; }

private:
    void fill();

    QWidget& guide_;
    MenuSections menu_;
    QTreeWidget* tree_;
    std::vector<HelpGroup> groups_;
};

} // namespace harnvik
