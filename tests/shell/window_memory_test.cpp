// Repainting the window holds no memory: each repaint of a control finds
// again what the painting style cached for it at the first. (A drop-down
// list once left about 1.2 KB in the style's pixmap cache at every repaint,
// and the device lists repaint each time JACK ports come and go.)
#include "support/form_fixture.h"
#include "support/mouse.h"

#include <QComboBox>

#include <malloc.h>

using namespace corvala::testing;

namespace {

class WindowMemory : public FormFixture {
  protected:
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "the sanitizer's allocator keeps no heap figures of the C library";
#endif
        FormFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    }

    // Bytes in use on the heap.
    static long heapInUse() {
        return static_cast<long>(mallinfo2().uordblks);
    }

    // The heap's growth over `times` repaints of every shown control, after
    // a few that fill the caches.
    long growthOverRepaints(int times) {
        const QList<QWidget*> shown = [&] {
            QList<QWidget*> all = form->findChildren<QWidget*>();
            all.removeIf([](QWidget* w) { return !w->isVisible(); });
            return all;
        }();
        auto repaintAll = [&](int n) {
            for (int i = 0; i < n; ++i)
                for (QWidget* w : shown)
                    w->repaint();
            QApplication::processEvents();
        };
        repaintAll(3);
        const long before = heapInUse();
        repaintAll(times);
        return heapInUse() - before;
    }
};

} // namespace

TEST_F(WindowMemory, RepaintsHoldNoMemoryAtRestOrWithAListFocused) {
    constexpr long kBound = 16 * 1024; // one list's growth used to pass it in 14 repaints
    EXPECT_LT(growthOverRepaints(50), kBound) << "at rest";
    // A focused list is drawn by its style sheet's focus rule.
    for (const char* name : {"Combo1", "Combo2", "Combo3", "ComboPatch"}) {
        auto* list = control<QComboBox>(name);
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); })) << name;
        EXPECT_LT(growthOverRepaints(50), kBound) << name << " focused";
    }
}
