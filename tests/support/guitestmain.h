#pragma once
// main() for window tests: the real application object (with its error box), then Qt Test.

#include "windowkit/zentrovaapplication.h"

#include <QTest>

#define ZENTROVA_GUI_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        ZentrovaApplication app(argc, argv);                                                                 \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
