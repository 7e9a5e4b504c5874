// Water flies and enemies.
#pragma once

void creaturesStep();
