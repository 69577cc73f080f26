// The chat filter's word list: invented, harmless stand-in words, one a line, so that filtering
// can be seen and tested on the demo set. A blank before and after a word masks it only as a
// whole word; a word without blanks is masked inside other words too; a line may hold a phrase.
#include "tools/demodata/DemoData.h"

void GenerateDemoProfanityList(const DemoDataWriter& out)
{
    out.writeText("GameData/prof.dat", " flark \r\n"
                                       " blemp \r\n"
                                       " snorgle \r\n"
                                       " gronk \r\n"
                                       "zwibble\r\n"
                                       "quonk\r\n"
                                       " vorp \r\n"
                                       " drazzle \r\n"
                                       " muckle pants \r\n"
                                       " fizzgig \r\n"
                                       "plonkus\r\n"
                                       " skrundle \r\n");
}
