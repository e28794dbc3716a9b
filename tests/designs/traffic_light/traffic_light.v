// Traffic light controller for a main road (north-south) and a side road (east-west)
// with a car sensor on the side road. Six states are declared; the pedestrian phase is
// disabled by the parameter PED_ENABLE = 0, so PED_WALK and ALL_RED (entered only from
// PED_WALK) are never reached: 4 of the 6 declared states are reachable. For the same
// reason the register walk_done (a pulse after the pedestrian phase) stays 0.
// Synchronous active-high reset. Controller: state (binary), beside the phase timer.
module traffic_light
  #(parameter PED_ENABLE = 0,
    parameter T_GREEN    = 6'd40,
    parameter T_YELLOW   = 6'd5,
    parameter T_WALK     = 6'd20,
    parameter T_RED      = 6'd2)
  (
   input        clk,
   input        rst,
   input        car_ew,
   input        ped_req,
   output [2:0] light_ns,   // {red, yellow, green}
   output [2:0] light_ew,
   output       walk,
   output reg   walk_done
   );

  localparam NS_GREEN  = 3'd0;
  localparam NS_YELLOW = 3'd1;
  localparam EW_GREEN  = 3'd2;
  localparam EW_YELLOW = 3'd3;
  localparam PED_WALK  = 3'd4;
  localparam ALL_RED   = 3'd5;

  reg [2:0] state;
  reg [5:0] timer;

  wire expired = (timer == 0);

  always @(posedge clk)
    if (rst)
      walk_done <= 1'b0;
    else
      walk_done <= (state == ALL_RED) && expired;

  always @(posedge clk)
    if (rst)
      begin
        state <= NS_GREEN;
        timer <= T_GREEN;
      end
    else if (!expired)
      timer <= timer - 1;
    else
      case (state)
        NS_GREEN :
          if (PED_ENABLE && ped_req)
            begin state <= PED_WALK;  timer <= T_WALK;   end
          else if (car_ew)
            begin state <= NS_YELLOW; timer <= T_YELLOW; end
        NS_YELLOW :
          begin state <= EW_GREEN;  timer <= T_GREEN;  end
        EW_GREEN :
          if (!car_ew)
            begin state <= EW_YELLOW; timer <= T_YELLOW; end
        EW_YELLOW :
          begin state <= NS_GREEN;  timer <= T_GREEN;  end
        PED_WALK :
          begin state <= ALL_RED;   timer <= T_RED;    end
        ALL_RED :
          begin state <= NS_GREEN;  timer <= T_GREEN;  end
        default :
          begin state <= NS_GREEN;  timer <= T_GREEN;  end
      endcase

  assign light_ns = (state == NS_GREEN)  ? 3'b001 :
                    (state == NS_YELLOW) ? 3'b010 : 3'b100;
  assign light_ew = (state == EW_GREEN)  ? 3'b001 :
                    (state == EW_YELLOW) ? 3'b010 : 3'b100;
  assign walk     = (state == PED_WALK);

endmodule
