#pragma once

#include "ui/onboarding/login_item_row.h"
#include "ui/onboarding/login_items_setup_model.h"

#include "ui/common/theme.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace halvane {

class ElidedLabel;
class KitButton;
class TextField;

// "Always Allowed Apps": the setup step that reviews the startup applications. It scans when it comes on screen,
// then shows the essential, startup and searchable lists over the model and hands control back through
// `completed()` from either button.
class LoginItemsSetupView final : public QWidget {
    Q_OBJECT
public:
    LoginItemsSetupView(LoginItemsSetupModel::Dependencies dependencies, LoginItemRow::IconLookup iconLookup,
                        QWidget *parent = nullptr);

    LoginItemsSetupModel &model() { return m_model; }
    KitButton *mainButton() const { return m_main; }
    KitButton *skipButton() const { return m_skip; }
    TextField *searchField() const { return m_search; }
    KitButton *clearSearchButton() const { return m_clear; }
    QList<LoginItemRow *> rows() const;
    ElidedLabel *summaryLabel() const { return m_summary; }
    // The hint or the "Showing 10 of N results" line under the search field; empty while neither shows.
    QString searchNote() const;
    bool showsEssentialSection() const;
    bool showsStartupSection() const;
    bool showsOtherAllowedSection() const;
    bool showsLoadingState() const;

    // A steady height whatever the lists hold (they scroll), so the window does not jump while the user searches.
    static constexpr int preferredHeight = 620;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    void completed();

protected:
    // The step opened from the keyboard gets the focus: typing goes to the search, also while the apps still load.
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildLoading();
    QWidget *buildLists();
    QWidget *sectionHeader(const QString &symbol, const QString &title, std::optional<theme::SystemColor> color,
                           const QString &trailing);
    LoginItemRow *makeRow(const InstalledApp &app);
    void rebuildLists();
    void rebuildResults();
    void chainTabStops();
    void refreshSelection();
    void refreshButtons();

    LoginItemsSetupModel m_model;
    LoginItemRow::IconLookup m_iconLookup;

    QStackedLayout *m_states = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_lists = nullptr;
    QWidget *m_essentialSection = nullptr;
    QVBoxLayout *m_essentialRows = nullptr;
    QWidget *m_startupSection = nullptr;
    QVBoxLayout *m_startupRows = nullptr;
    QWidget *m_otherSection = nullptr;
    QVBoxLayout *m_otherRows = nullptr;
    QVBoxLayout *m_resultRows = nullptr;
    QLabel *m_searchHint = nullptr;
    ElidedLabel *m_moreResults = nullptr;
    TextField *m_search = nullptr;
    KitButton *m_clear = nullptr;
    ElidedLabel *m_summary = nullptr;
    KitButton *m_main = nullptr;
    KitButton *m_skip = nullptr;
    QList<LoginItemRow *> m_listRows;
    QList<LoginItemRow *> m_resultRowWidgets;
};

} // namespace halvane
