#pragma once

#include "widgets/JustScrollView.h"

#include <functional>

class QWheelEvent;

// A scroll view that notes a wheel pull past the top (isHalfRefreshing) and past the bottom
// (isHalfLoading) and every change of the vertical scroll position, and reports each to a hook a
// page can set. While a page marks it refreshing or loading, the wheel does not scroll it. With no
// hooks and no flags it scrolls like a standard scroll view.
class JustRefreshLoadView : public JustScrollView {
    Q_OBJECT
public:
    using HalfBlock = std::function<void(JustRefreshLoadView*)>;
    // The event is null: the hook runs for position changes, whatever moved the view.
    using ScrollWheelBlock = std::function<void(JustRefreshLoadView*, QWheelEvent*)>;

    explicit JustRefreshLoadView(QWidget* parent = nullptr);

    // Set by a page; while either is true wheel events are dropped.
    bool isRefreshing() const { return m_isRefreshing; }
    void setIsRefreshing(bool isRefreshing) { m_isRefreshing = isRefreshing; }
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool isLoading) { m_isLoading = isLoading; }
    // Set by the view on a pull past the top / bottom; only a page clears them, which re-arms the
    // hook.
    bool isHalfRefreshing() const { return m_isHalfRefreshing; }
    void setIsHalfRefreshing(bool isHalfRefreshing) { m_isHalfRefreshing = isHalfRefreshing; }
    bool isHalfLoading() const { return m_isHalfLoading; }
    void setIsHalfLoading(bool isHalfLoading) { m_isHalfLoading = isHalfLoading; }

    HalfBlock halfRefreshBlock() const { return m_halfRefreshBlock; }
    void setHalfRefreshBlock(HalfBlock block) { m_halfRefreshBlock = std::move(block); }
    HalfBlock halfLoadBlock() const { return m_halfLoadBlock; }
    void setHalfLoadBlock(HalfBlock block) { m_halfLoadBlock = std::move(block); }
    ScrollWheelBlock scrollWheelBlock() const { return m_scrollWheelBlock; }
    void setScrollWheelBlock(ScrollWheelBlock block) { m_scrollWheelBlock = std::move(block); }

    // isHalfRefreshing / isHalfLoading := true, then the matching hook when set.
    void startHalfRefreshing();
    void startHalfLoading();
    // Compares the vertical scroll position with the last one seen and runs scrollWheelBlock
    // when it moved. Called on every scroll and viewport size change.
    void viewBoundsChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_isRefreshing = false;
    bool m_isLoading = false;
    bool m_isHalfRefreshing = false;
    bool m_isHalfLoading = false;
    double m_offsetY = 0;
    HalfBlock m_halfRefreshBlock;
    HalfBlock m_halfLoadBlock;
    ScrollWheelBlock m_scrollWheelBlock;
};
