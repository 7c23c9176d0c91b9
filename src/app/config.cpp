#include "app/config.h"

void load_config_file(ConfigValues *) {}
void save_config_file() {}
