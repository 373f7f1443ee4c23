return "the first version"
