#pragma once

class QFrame;
class QLabel;
class QWidget;

namespace kelu::client {

class TWkADOQuery;

// The sky-blue strip above a browse grid: the screen's default condition
// (Label3), and the current filter (Label1, Label4).
struct ConditionPanel {
    explicit ConditionPanel(QWidget* owner);

    // After the dataset opened: "all" as the filter, and the default
    // condition it opened with.
    void ShowOpened(const TWkADOQuery& query);
    // After a filter: the filter's text, or "all".
    void ShowFiltered(const TWkADOQuery& query);

    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label4;
};

} // namespace kelu::client
