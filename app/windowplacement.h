#pragma once
// Where the main window stands: centred on its screen the first time, and from then on where and
// as large as it was when it was last closed.

#include <QObject>

class QWidget;
class RememberedSettings;

class WindowPlacement : public QObject
{
    Q_OBJECT
public:
    // Places window now (call before it is shown) and remembers its geometry when it closes.
    WindowPlacement(QWidget *window, RememberedSettings &settings);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    RememberedSettings &m_settings;
};
