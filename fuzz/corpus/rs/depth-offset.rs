depth { mask : true func : never offset : 2.5 }
depth { offset : true offset : false }
