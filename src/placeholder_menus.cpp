// Stand-in for the menu start's carving of the front-end memory: the two
// text buffers it will carve are static arrays until then.
#include "menus.h"

// --- Needed by the campaign reader and the cities.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
