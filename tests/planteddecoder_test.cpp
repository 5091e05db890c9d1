#include "support/guitestmain.h"
class PlantedDecoderTest : public QObject { Q_OBJECT };
ZENTROVA_GUI_TEST_MAIN(PlantedDecoderTest)
#include "planteddecoder_test.moc"
