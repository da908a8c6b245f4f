#pragma once

#include <QDialog>

class QVBoxLayout;

namespace halvane {

class AlwaysAllowAppPickerModel;
class KitButton;
class TextField;

// The "Add Always-Allowed App" sheet: a search field and every running or installed application, each with "Add"
// or, once allowed, a green check. Additions are stored at once; "Done" closes it.
class AlwaysAllowAppPicker final : public QDialog {
    Q_OBJECT
public:
    explicit AlwaysAllowAppPicker(AlwaysAllowAppPickerModel &model, QWidget *parent = nullptr);

    TextField *searchField() const { return m_search; }
    KitButton *doneButton() const { return m_done; }
    // Bundle identifiers of the rows shown, in order.
    QStringList shownBundleIDs() const;
    // The "Add" button of a shown row, or nothing when the row shows the check.
    KitButton *addButtonFor(const QString &appId) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    // The shown apps that are not allowed yet, in order.
    QStringList addableBundleIDs() const;

    AlwaysAllowAppPickerModel &m_model;
    TextField *m_search;
    KitButton *m_done;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QStringList m_shown;
};

} // namespace halvane
