#ifndef QUICKEXITTESTMAIN_H
#define QUICKEXITTESTMAIN_H

#include <QApplication>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// For tests that scan with SANE's own test backend: it cancels its reader
// thread with pthread_cancel, which now and then leaves one of glibc's
// process-wide locks held (the fork or the stdio list lock), and the process
// then hangs in its exit handlers. The leak check runs first, then the
// process ends without them, flushing only its own two streams.
#if defined(__SANITIZE_ADDRESS__)
#define VXSCAN_LEAK_CHECK() __lsan_do_leak_check()
#else
#define VXSCAN_LEAK_CHECK() ((void)0)
#endif

#define VXSCAN_QUICK_EXIT_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int rc = 0;                                                                                                    \
        {                                                                                                              \
            QApplication app(argc, argv);                                                                              \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            rc = QTest::qExec(&tc, argc, argv);                                                                        \
        }                                                                                                              \
        VXSCAN_LEAK_CHECK();                                                                                           \
        std::fflush(stdout);                                                                                           \
        std::fflush(stderr);                                                                                           \
        _exit(rc);                                                                                                     \
    }

#endif
