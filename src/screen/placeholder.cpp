// placeholder until the screen layer lands
