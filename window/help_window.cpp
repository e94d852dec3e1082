/*
 * Builds the help's contents from the actions as they are now and shows them in a two-column tree.
 * helpGroups walks the context menu's sections first, then the guide's remaining actions that have
 * a shortcut, then the fixed keys of the fields, and drops any group left empty. HelpWindow keeps
 * the menu sections and the guide. showNow calls fill, which recomputes groups_ from the guide's
 * current actions and rebuilds the tree, so a key changed since the last showing appears at once.
 */
#include "window/help_window.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace harnvik {

namespace {

// The keys of the reading fields, which are the fields' own behaviour and no action of the guide's.
struct FieldKey {
    std::string_view keys;
    std::string_view what;
};
constexpr std::array fieldKeys{
    FieldKey{"Tab, Enter", "the next pin"},
    FieldKey{"Shift+Tab", "the pin before"},
};
static_assert(fieldKeys.size() == 2);

// An action without a shortcut gives an empty text here, which the help shows as no key.
QString keysOf(const QAction& action) {
    return action.shortcut().toString(QKeySequence::NativeText);
}

// A submenu's entries, without its separators, become the line's within; a menu nested inside that
// submenu is walked the same way, to any depth.
HelpLine lineOf(const QAction& action) {
    HelpLine line{action.text(), keysOf(action), {}};
    if (const QMenu* submenu = action.menu()) {
        for (const QAction* within : submenu->actions())
            if (!within->isSeparator())
                line.within.push_back(lineOf(*within));
    }
    return line;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::vector<HelpGroup> helpGroups(const MenuSections& menu, const QList<QAction*>& guideActions) {
    std::vector<HelpGroup> groups;
    HelpGroup inMenu{QStringLiteral("Right-click the guide anywhere outside the fields:"), {}};
    // The menu's actions, kept so that one the guide also carries is not listed a second time
    // under the other keys.
    QList<const QAction*> listed;
    for (const QList<QAction*>& section : menu) {
        for (const QAction* action : section) {
            inMenu.lines.push_back(lineOf(*action));
            listed << action;
        }
    }
    HelpGroup otherKeys{QStringLiteral("Other keys in the guide:"), {}};
    // Only actions that are not in the menu and have a key; an action with neither is left out of
    // the help.
    for (const QAction* action : guideActions)
        if (!listed.contains(action) && !action->shortcut().isEmpty())
            otherKeys.lines.push_back(lineOf(*action));
    HelpGroup inFields{QStringLiteral("In the reading fields:"), {}};
    for (const FieldKey& key : fieldKeys)
        inFields.lines.push_back({fromView(key.what), fromView(key.keys), {}});
    // The groups keep this order; a moved-from local is not used again.
    for (HelpGroup* group : {&inMenu, &otherKeys, &inFields})
        if (!group->lines.empty())
            groups.push_back(std::move(*group));
    return groups;
}

HelpWindow::HelpWindow(QWidget& guide, MenuSections menu)
    : QWidget(&guide, Qt::Window)
    , guide_(guide)
    , menu_(std::move(menu))
    , tree_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Harnvik: keys and where everything is"));
    tree_->setObjectName(QStringLiteral("helpLines"));
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("What"), QStringLiteral("Key")});
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    resize(460, 480);
}

void HelpWindow::fill() {
    groups_ = helpGroups(menu_, guide_.actions());
    tree_->clear();
    // A lambda cannot name itself, so it takes itself as addWithin to recurse; the explicit void
    // return lets the call inside it compile.
    const auto add = [](QTreeWidgetItem* parent, const HelpLine& line, const auto& addWithin) -> void {
        auto* item = new QTreeWidgetItem(parent, {line.what, line.keys});
        for (const HelpLine& within : line.within)
            addWithin(item, within, addWithin);
    };
    for (const HelpGroup& group : groups_) {
        auto* heading = new QTreeWidgetItem(tree_, {group.heading});
        heading->setFirstColumnSpanned(true);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        for (const HelpLine& line : group.lines)
            add(heading, line, add);
    }
    // With the root decoration off there is nothing to click to open a branch, so every branch is
    // opened here.
    tree_->expandAll();
}

void HelpWindow::showNow() {
    fill();
    // Only a hidden window is placed: one already open stays where it was moved.
    if (!isVisible()) {
        const QRect guide = guide_.frameGeometry();
        // Centred across the guide and 40 px below its top: with a guide 800 px wide, the 460 px
        // window lands 170 px in. std::max keeps the offset at 0 when the help is wider.
        move(guide.topLeft() + QPoint(std::max(0, guide.width() - width()) / 2, 40));
    }
    show();
    raise();
    activateWindow();
}

} // namespace harnvik
