return "the second version"
